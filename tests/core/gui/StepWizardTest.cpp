// The step wizards' frame on a wizard of its own: what the three wizards' tests leave open (Esc
// in each state, the tab order).
#include "core/gui/StepWizard.h"
#include "core/gui/WizardArt.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace qor;

namespace {

// Smallest concrete wizard that a test can drive: the using-declarations make goToStep() and
// setRunning() public, and lastStepAlone picks between a last step with Cancel disabled (false)
// and one with Cancel hidden (true).
class ToyWizard : public core::StepWizard {
public:
    explicit ToyWizard(bool lastStepAlone)
        : StepWizard({.name = "frmToyWizard",
                      .caption = QStringLiteral("Assistente de Teste"),
                      .finish = lastStepAlone ? QStringLiteral("Fechar") : QStringLiteral("Concluir"),
                      .lastStepAlone = lastStepAlone,
                      .skipSetting = "ShowToyWelcome",
                      .picture = [](QWidget* p) -> core::WizardStepPicture* {
                          return new core::WizardStepPicture(QStringLiteral("import"), Qt::darkBlue, Qt::blue, p);
                      },
                      .stepWidth = 6315,
                      .buttonsLeft = 2475},
                     nullptr)
    {
        // The box belongs to the second page and is placed before addButtons() runs; the tab-order
        // test relies on it coming between chkSkip and the buttons.
        txtToy = place(new QLineEdit(picStep[1]), "txtToy", 2160, 1000, 3495, 315);
        addButtons();
        goToStep(0);
    }

    using core::StepWizard::goToStep;
    using core::StepWizard::setRunning;

    QLineEdit* txtToy;

protected:
    void enterStep(int) override {}
};

class StepWizardTest : public test::UiTest {
protected:
    static void flush()
    {
        // Deferred deletes are sent explicitly because processEvents() alone, outside a running
        // event loop, does not deliver them; without this a closed wizard would still exist when
        // the test looks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    static void esc(QWidget* w)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }
};

} // namespace

TEST_F(StepWizardTest, EscClosesOnlyThroughAnEnabledCancelOutsideARun)
{
    struct Case {
        const char* what;
        bool lastStepAlone;
        int step;
        bool running;
        bool closes;
    };
    const Case cases[] = {
        {"welcome", false, 0, false, true},
        {"working step, idle", true, 2, false, true},
        {"working step, running", false, 2, true, false},
        {"last step, Cancel off", false, 3, false, false},
        {"last step, Cancel hidden", true, 3, false, false},
    };
    for (const Case& c : cases) {
        // QPointer turns null when the wizard is destroyed, so isNull() tells whether Esc closed
        // and deleted it.
        QPointer<ToyWizard> w = new ToyWizard(c.lastStepAlone);
        w->show();
        w->goToStep(c.step);
        if (c.running)
            w->setRunning(true);
        esc(w);
        flush();
        EXPECT_EQ(w.isNull(), c.closes) << c.what;
        if (c.running) {
            EXPECT_FALSE(w->cmdNext->isEnabled() || w->cmdPrevious->isEnabled() || w->cmdCancel->isEnabled());
            // A direct close() must be refused during a run too, so the disabled Cancel button is
            // not the sole guard.
            EXPECT_FALSE(w->close()) << c.what;
            w->setRunning(false);
            EXPECT_TRUE(w->cmdNext->isEnabled() && w->cmdPrevious->isEnabled() && w->cmdCancel->isEnabled());
        }
        // Null after a successful close, where delete does nothing; otherwise this frees the
        // wizard that stayed open.
        delete w.data();
    }
}

TEST_F(StepWizardTest, TheTabOrderEndsWithTheButtons)
{
    ToyWizard w(true);
    // The focus chain includes hidden widgets, so the box on the second page is found though the
    // wizard stands at step 0.
    EXPECT_EQ(w.chkSkip->nextInFocusChain(), w.txtToy);
    EXPECT_EQ(w.txtToy->nextInFocusChain(), w.cmdPrevious);
    EXPECT_EQ(w.cmdPrevious->nextInFocusChain(), w.cmdNext);
    EXPECT_EQ(w.cmdNext->nextInFocusChain(), w.cmdCancel);
}
