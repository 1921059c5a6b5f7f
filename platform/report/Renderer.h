#pragma once
// Paints a report template over the rows of its query, page by page, on any paged device
// (a PDF file, a printer, a print preview).
#include "platform/report/Template.h"

#include <QDateTime>

class QPagedPaintDevice;

namespace qor::db {
class Database;
}

namespace qor::report {

struct RenderOptions {
    QDateTime now;              // the issue date shown by {date}; the current time when not set
    bool applyPageSetup = true; // false keeps the device's own page layout (a print dialog's choice)
};

// Checks a template against a database without reading rows: the query is one read-only SELECT,
// every field the template names is one of its columns, every parameter is declared and given
// values name declared parameters. Empty text when the template can render.
QString Check(const Template& t, db::Database& database, const ParamValues& params);

// Paints the report on the device. The query runs twice inside one read transaction: the first
// pass lays the pages out (so "page n of m" is known and every sum is checked) and paints
// nothing; the second paints page by page. Pages outside the device's page ranges are skipped.
// Empty text on success; on an error found before painting, nothing is painted.
QString Render(const Template& t, db::Database& database, const ParamValues& params, QPagedPaintDevice& device,
               const RenderOptions& options = {}, int* pages = nullptr);

// Opens the unkeyed report database read-only and renders a PDF file (owner-only), written whole
// or not at all.
QString RenderPdf(const Template& t, const QString& databasePath, const ParamValues& params, const QString& pdfPath,
                  const RenderOptions& options = {}, int* pages = nullptr);

} // namespace qor::report
