/*
 * Builds the shared frame of a four-step wizard and walks the user through it. The constructor
 * makes the panels and addButtons() the buttons, which must exist before showStep() runs. step_
 * holds the current step; Next, Back and goToStep() set it, then showStep() switches panel and
 * buttons and hands over to the wizard's enterStep(). Finishing, Cancel and Esc all end in
 * closeEvent(), which refuses during a run and otherwise stores the placement.
 */
#include "core/gui/StepWizard.h"

#include "core/gui/Host.h"
#include "core/gui/WindowPlacement.h"
#include "core/gui/WizardArt.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

namespace qor::core {

namespace {
// cmdNext_Click() recognises the last step by the button's caption, so this text must differ from
// frame_.finish.
const QString kProximo = QStringLiteral("Próximo >");
} // namespace

StepWizard::StepWizard(const StepWizardFrame& frame, QWidget* parent) : QDialog(parent), frame_(frame)
{
    setObjectName(QString::fromLatin1(frame.name));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    // The panels lie on top of each other at one position, all hidden until showStep() reveals
    // one.
    for (int i = 0; i < kSteps; ++i) {
        picStep[i] = new QWidget(this);
        picStep[i]->setObjectName(QStringLiteral("picStep(%1)").arg(i));
        picStep[i]->setAutoFillBackground(true);
        picStep[i]->setBackgroundRole(QPalette::Button);
        picStep[i]->setGeometry(px(60), px(60), px(frame.stepWidth), px(4335));
        picStep[i]->hide();

        picInternal[i] = frame.picture(picStep[i]);
        picInternal[i]->setObjectName(QStringLiteral("picInternal(%1)").arg(i));
        picInternal[i]->setGeometry(px(120), px(60), px(1875), px(4155));

        lblDescription[i] = new QLabel(picStep[i]);
        lblDescription[i]->setObjectName(QStringLiteral("lblDescription(%1)").arg(i));
        lblDescription[i]->setWordWrap(true);
        lblDescription[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    chkSkip = new QCheckBox(QStringLiteral("Não mostrar mais esta tela na próxima vez"), picStep[0]);
    chkSkip->setObjectName(QStringLiteral("chkSkip"));
}

void StepWizard::addButtons()
{
    // Offsets from Back's left edge: Back is 1230 wide, so Next at 1245 leaves a gap of 15; Next
    // ends at 2415, so Cancel at 2565 leaves 150.
    const int left = frame_.buttonsLeft;
    cmdPrevious = place(new QPushButton(QStringLiteral("< Voltar"), this), "cmdPrevious", left, 4500, 1230, 315);
    cmdPrevious->setToolTip(QStringLiteral("Voltar p/ a etapa anterior"));
    cmdNext = place(new QPushButton(kProximo, this), "cmdNext", left + 1245, 4500, 1170, 315);
    cmdNext->setToolTip(QStringLiteral("Próxima etapa"));
    cmdNext->setDefault(true);
    cmdNext->setAutoDefault(true);
    cmdCancel = place(new QPushButton(QStringLiteral("Cancelar"), this), "cmdCancel", left + 2565, 4500, 1230, 315);
    cmdCancel->setToolTip(QStringLiteral("Fechar"));
    // Push buttons in a dialog are auto-default and would take over Enter when focused; switched
    // off here, Next stays the default.
    cmdPrevious->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);

    tmrEDI = new QTimer(this);
    tmrEDI->setObjectName(QStringLiteral("tmrEDI"));
    tmrEDI->setInterval(3000);
    // The first timeout stops the timer, so it is active once, for 3 seconds.
    connect(tmrEDI, &QTimer::timeout, tmrEDI, &QTimer::stop);
    tmrEDI->start();

    connect(cmdNext, &QPushButton::clicked, this, &StepWizard::cmdNext_Click);
    connect(cmdPrevious, &QPushButton::clicked, this, &StepWizard::cmdPrevious_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &StepWizard::cmdCancel_Click);
}

void StepWizard::addToHost()
{
    // Without a host the wizard stays a window of its own, and the casts to QMdiSubWindow below
    // give null.
    if (Host* host = CurrentHost())
        host->addChild(this, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                 Qt::WindowCloseButtonHint);
}

void StepWizard::bringToFront()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->mdiArea()->setActiveSubWindow(sub);
    activateWindow();
}

void StepWizard::fixSize(int width, int height, bool centre)
{
    setFixedSize(px(width), px(height));
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Sized now: whatever state its stored place or a maximised sibling gave the frame before,
    // a window of fixed size stands normal with its caption.
    if (sub && (sub->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        sub->setWindowState(sub->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    // The MDI frame takes the dialog's new size before CenterForm() measures it.
    if (sub)
        sub->adjustSize();
    if (!centre)
        return;
    // In an area 200 wide, a frame 600 wide would land at (200 - 600) / 2 = -200; the clamp below
    // brings it back to 0.
    CenterForm(this);
    // A main window not laid out yet has no room to centre in.
    if (sub)
        sub->move(std::max(0, sub->x()), std::max(0, sub->y()));
}

bool StepWizard::skipWelcome() const
{
    bool ok = false;
    // Compared as a number, so "1" and "1.0" both skip; text that is no number does not.
    const double v =
        settings::GetSetting("Settings", QString::fromLatin1(frame_.skipSetting), "0").trimmed().toDouble(&ok);
    return ok && v == 1;
}

void StepWizard::goToStep(int step, bool enter)
{
    // Set first, because showStep() may call cmdNext_Click(), which advances from step_.
    step_ = short(step);
    showStep(step, enter);
}

void StepWizard::showStep(int step, bool enter)
{
    for (int i = 0; i < kSteps; ++i)
        picStep[i]->setVisible(i == step);
    if (step == kSteps - 1) {
        cmdNext->setText(frame_.finish);
        if (frame_.lastStepAlone) {
            cmdPrevious->hide();
            cmdCancel->hide();
        } else {
            cmdCancel->setEnabled(false);
            cmdPrevious->setEnabled(true);
        }
    } else {
        // Back works from step 2 on; step 1 offers no return to the welcome step.
        cmdPrevious->setEnabled(step >= 2);
        cmdNext->setText(kProximo);
        cmdCancel->setEnabled(true);
    }
    if (!enter)
        return;
    // Next's caption was reset above, so this click advances to step 1 if mayEnter() allows it,
    // and the nested showStep() sets the title and enters that step.
    if (step == 0 && skipWelcome()) {
        cmdNext_Click();
        return;
    }
    setWindowTitle(frame_.caption);
    enterStep(step);
}

void StepWizard::cmdNext_Click()
{
    if (cmdNext->text() == frame_.finish) {
        // WA_DeleteOnClose deletes through the event loop, so the object still exists when
        // finished() runs.
        closeWindow();
        finished();
        return;
    }
    if (step_ < kSteps - 1) {
        if (!mayEnter(step_ + 1))
            return;
        ++step_;
    }
    showStep(step_);
}

void StepWizard::cmdPrevious_Click()
{
    // Back leads to step 1 from step 2 and from step 3 alike.
    if (step_ >= 2)
        step_ = 1;
    showStep(step_);
}

void StepWizard::cmdCancel_Click()
{
    ui::DoEvents();
    closeWindow();
}

void StepWizard::chkSkip_Click()
{
    settings::SaveSetting("Settings", QString::fromLatin1(frame_.skipSetting), chkSkip->isChecked() ? "1" : "0");
}

void StepWizard::setRunning(bool running)
{
    // Switches all three buttons whatever the step; the states that belong to a step are set by
    // showStep(). The wait cursor lives exactly as long as wait_ holds a value.
    running_ = running;
    cmdNext->setEnabled(!running);
    cmdPrevious->setEnabled(!running);
    cmdCancel->setEnabled(!running);
    if (running)
        wait_.emplace();
    else
        wait_.reset();
}

void StepWizard::closeWindow()
{
    // Closing the MDI frame closes the dialog inside it too, so closeEvent() runs either way.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void StepWizard::reject()
{
    // QDialog's own reject() would hide the window without a close event, and nothing would be
    // stored. running_ is tested as well because showStep() can enable Cancel during a run.
    if (!cmdCancel->isHidden() && cmdCancel->isEnabled() && !running_)
        cmdCancel_Click();
}

void StepWizard::closeEvent(QCloseEvent* e)
{
    // An ignored close also keeps the surrounding MDI frame open.
    if (running_) {
        e->ignore();
        return;
    }
    SaveFormSettings(this);
    storeOnClose();
    e->accept();
}

QString StepWizard::shown(const QString& text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace qor::core
