#pragma once
// What the backup and cycle-import tests share: a progress view that records what a run shows.
#include "platform/progress/Progress.h"

#include <QStringList>

namespace qor::test {

struct RecordingProgress : progress::ProgressView {
    QString caption;
    QStringList statuses, files;
    QString letters[10];
    int steps = 0; // every advance yields once
    int holds = 0; // "100%" reached

    void opened() override {}
    void closed() override {}
    void showValue(const progress::ProgressState&) override {}
    void setCaption(const QString& text) override { caption = text; }
    void setStatus(const QString& text) override { statuses << text; }
    void setFile(const QString& text) override { files << text; }
    void setLetter(int index, const QString& letter) override { letters[index] = letter; }
    void toFront() override {}
    void yield() override { ++steps; }
    void holdComplete() override { ++holds; }
};

// Installs a recorder for the lifetime of the object.
class ProgressRecorder {
public:
    ProgressRecorder()
    {
        progress::FinalizarProgressBar();
        progress::SetProgressView(&view);
    }
    ~ProgressRecorder()
    {
        progress::FinalizarProgressBar();
        progress::SetProgressView(nullptr);
    }
    RecordingProgress view;
};

} // namespace qor::test
