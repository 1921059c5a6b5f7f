/*
 * Shows the progress of a run in one shared window, driven through the ProgressView interface.
 * InstallProgressWindow registers a WindowView; its opened() creates the window when there is
 * none, then resets, places and shows it, the setters copy each new state into the labels and the
 * bar, and closed() hides it for the next run. gWindow links the view to the window and turns null
 * by itself when the window is destroyed, after which opened() builds a new one.
 */
#include "shell/gui/frmProgressStatus.h"

#include "core/gui/Host.h"
#include "platform/progress/Progress.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace qor::shell {

namespace {
const QString kCaption = QStringLiteral(" Status do Processo ...");
// One character for each of the ten labels: seven letters and three dots. resetTexts reads indexes
// 0 to 9, so a shorter text could be read past its end.
const char kLetters[] = "AGUARDE...";

QPointer<frmProgressStatus> gWindow;

// The main window while it is on screen.
QWidget* mainWindow()
{
    QWidget* w = core::DialogParent();
    return w && w->isVisible() ? w : nullptr;
}

class WindowView : public progress::ProgressView {
public:
    void opened() override
    {
        // The parent is chosen only here: a window created while no main window was visible stays
        // without a parent in later runs.
        if (!gWindow)
            gWindow = new frmProgressStatus(mainWindow());
        // Reset before showing, so the texts of the previous run do not flash up.
        gWindow->resetTexts();
        place();
        gWindow->show();
        gWindow->raise();
    }
    void closed() override
    {
        if (gWindow)
            gWindow->hide();
    }
    void showValue(const progress::ProgressState& s) override
    {
        if (!gWindow)
            return;
        // The range goes first, because QProgressBar ignores a value outside its current range.
        // With the 0 to 100 left by the reset, a value of 250 out of 500 would be dropped if it
        // were set before the range.
        gWindow->ProgressBar->setRange(s.minimum, s.maximum);
        gWindow->ProgressBar->setValue(s.value);
        gWindow->lblPercentagem->setText(s.percent);
    }
    // The window may be gone while a run is open (its main window closed and deleted): every
    // setter asks first.
    void setCaption(const QString& text) override
    {
        if (gWindow)
            gWindow->setWindowTitle(text);
    }
    void setStatus(const QString& text) override
    {
        if (gWindow)
            gWindow->lblStatus->setText(text);
    }
    void setFile(const QString& text) override
    {
        if (gWindow)
            gWindow->lblFile->setText(text);
    }
    void setLetter(int index, const QString& letter) override
    {
        if (gWindow && index >= 0 && index < 10)
            gWindow->lbl[index]->setText(letter);
    }
    void toFront() override
    {
        if (!gWindow)
            return;
        gWindow->raise();
        gWindow->activateWindow();
    }
    // DoEvents itself keeps to a few dozen passes a second.
    void yield() override { ui::DoEvents(); }
    void holdComplete() override { ui::Pause(2000); }

private:
    // Over the middle of the main window, or of the screen when there is none.
    static void place()
    {
        // Starts out invalid and stays so when there is neither a main window nor a screen; the
        // window is then left where it is.
        QRect area;
        if (QWidget* m = mainWindow())
            area = m->frameGeometry();
        else if (QScreen* s = QGuiApplication::primaryScreen())
            area = s->availableGeometry();
        // Half the window's size back from the centre: with the centre at (500, 400) and a window
        // of 380 by 120, its corner goes to (310, 340).
        if (area.isValid())
            gWindow->move(area.center() - QPoint(gWindow->width() / 2, gWindow->height() / 2));
    }
};
} // namespace

frmProgressStatus::frmProgressStatus(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmProgressStatus");
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);

    Frame1 = new QFrame(this);
    Frame1->setObjectName("Frame1");
    Frame1->setFrameShape(QFrame::StyledPanel);
    lblStatus = new QLabel(Frame1);
    lblStatus->setObjectName("lblStatus");
    QFont bold = lblStatus->font();
    bold.setBold(true);
    lblStatus->setFont(bold);
    lblFile = new QLabel(Frame1);
    lblFile->setObjectName("lblFile");
    // Plain text, so that characters in a file name are not taken for rich text markup.
    lblFile->setTextFormat(Qt::PlainText);
    lblStatus->setTextFormat(Qt::PlainText);
    auto* texts = new QVBoxLayout(Frame1);
    texts->addWidget(lblStatus);
    texts->addWidget(lblFile);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setTextVisible(false);
    ProgressBar->setMinimumWidth(360);

    Label1 = new QLabel(QStringLiteral("Concluído ..."), this);
    Label1->setObjectName("Label1");
    lblPercentagem = new QLabel(this);
    lblPercentagem->setObjectName("lblPercentagem");
    lblPercentagem->setMinimumWidth(40);

    auto* letters = new QHBoxLayout;
    letters->setSpacing(2);
    for (int i = 0; i < 10; ++i) {
        lbl[i] = new QLabel(this);
        lbl[i]->setObjectName(QStringLiteral("lbl%1").arg(i));
        lbl[i]->setAlignment(Qt::AlignCenter);
        lbl[i]->setMinimumWidth(14);
        QFont f = lbl[i]->font();
        f.setBold(true);
        lbl[i]->setFont(f);
        letters->addWidget(lbl[i]);
    }
    letters->addStretch();

    auto* percent = new QHBoxLayout;
    percent->addLayout(letters);
    percent->addStretch();
    percent->addWidget(Label1);
    percent->addWidget(lblPercentagem);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed dialog border
    layout->addWidget(Frame1);
    layout->addWidget(ProgressBar);
    layout->addLayout(percent);
    resetTexts();
    layout->activate(); // its size is known before it is first placed
}

void frmProgressStatus::resetTexts()
{
    setWindowTitle(kCaption);
    lblStatus->clear();
    lblFile->clear();
    lblPercentagem->setText(QStringLiteral("0%"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    for (int i = 0; i < 10; ++i)
        lbl[i]->setText(QString(QLatin1Char(kLetters[i])));
}

void frmProgressStatus::closeEvent(QCloseEvent* e)
{
    // Closed by the user or the session: the run goes on without a window until its next call
    // opens one.
    progress::FinalizarProgressBar();
    // Accepting only hides the window, which is not set to be deleted on close, so opened() can
    // use it again.
    e->accept();
}

void InstallProgressWindow()
{
    // Static, so that the address handed over stays valid after this function returns.
    static WindowView view;
    progress::SetProgressView(&view);
}

frmProgressStatus* ProgressWindow()
{
    return gWindow;
}

} // namespace qor::shell
