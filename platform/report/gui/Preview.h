#pragma once
// The report preview: a maximised print preview window with the report's title.
#include "platform/report/Template.h"

#include <QVector>
#include <functional>

class QWidget;

namespace qor::report {

// Shows the report in a maximised print preview titled `title`, over the active modal window
// (or `parent`), without blocking: the caller's window stays usable. The preview reads a copy of
// the report database taken now, so a later build changes neither its pages nor its printout.
// Returns an error text (database, template, query), empty when the preview is shown.
QString Preview(const Template& t, const QString& databasePath, const ParamValues& params, const QString& title,
                QWidget* parent = nullptr);

namespace testing {
// Replaces the window: Preview calls the hook and returns its result. An empty hook restores it.
using PreviewHook = std::function<QString(const Template&, const QString& databasePath, const ParamValues& params,
                                          const QString& title)>;
void setPreviewHook(PreviewHook hook);

struct ShownPreview {
    QString title;
    QString templateTitle;
    QString pdfPath;
    int pages = 0;
    QString error;
};
// From now on Preview renders "<folder>/preview-<n>.pdf" instead of showing a window and
// records each call; headless and never blocking.
void interceptPreviews(const QString& folder);
QVector<ShownPreview>& previews();
} // namespace testing

} // namespace qor::report
