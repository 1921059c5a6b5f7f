#pragma once
// The shared progress window. Callers never touch it directly: they go through the functions of
// platform/progress/Progress.h, which drive it once the program has called InstallProgressWindow().
#include <QDialog>

class QFrame;
class QLabel;
class QProgressBar;

namespace qor::shell {

class frmProgressStatus : public QDialog {
    Q_OBJECT
public:
    explicit frmProgressStatus(QWidget* parent = nullptr);

    // Back to the design texts.
    void resetTexts();

    QProgressBar* ProgressBar;
    QLabel* lblPercentagem;
    QLabel* Label1;
    QLabel* lblStatus;
    QLabel* lblFile;
    QLabel* lbl[10];
    QFrame* Frame1;

protected:
    void closeEvent(QCloseEvent* e) override;
};

// Makes the progress functions show this window (created on first use, one per process).
void InstallProgressWindow();
// The window while it exists (tests).
frmProgressStatus* ProgressWindow();

} // namespace qor::shell
