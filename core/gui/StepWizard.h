#pragma once
// The frame of the step wizards (import, LW import, export assistant): four step panels with the
// band picture and a description each, the welcome step's "do not show again" box, the Back, Next
// and Cancel buttons and the walk through the steps. A wizard fills the panels and says what
// entering a step does.
#include "platform/ui/Ui.h"

#include <QDialog>
#include <QString>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace qor::core {

class WizardStepPicture;

// What tells one wizard's frame from another's. Lengths are twips of the window's design.
struct StepWizardFrame {
    const char* name; // object name, the key of the stored placement
    QString caption;  // the title of every step
    QString finish;   // Next's caption on the last step, where it closes the window
    // The last step hides Back and Cancel; otherwise Back stays and Cancel is off.
    bool lastStepAlone = false;
    const char* skipSetting; // key under "Settings" whose value 1 passes over the welcome step
    WizardStepPicture* (*picture)(QWidget* parent);
    int stepWidth;   // of the step panels
    int buttonsLeft; // of "< Voltar"
};

class StepWizard : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSteps = 4;

    QWidget* picStep[kSteps];
    WizardStepPicture* picInternal[kSteps];
    QLabel* lblDescription[kSteps];
    QCheckBox* chkSkip;
    QPushButton* cmdPrevious = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdCancel = nullptr;
    QTimer* tmrEDI = nullptr;

public slots:
    void cmdNext_Click();
    void cmdPrevious_Click();
    void cmdCancel_Click();
    // Stores the welcome step's box; each wizard connects the box's signal it follows.
    void chkSkip_Click();

protected:
    // The panels, their pictures and descriptions (placed by the wizard) and the box.
    StepWizard(const StepWizardFrame& frame, QWidget* parent);

    // The buttons and the timer, after the panels' contents: the tab order ends with the buttons.
    void addButtons();
    // A child window of the main window when there is one, with its close box only.
    void addToHost();
    // This wizard's window to the front, activated.
    void bringToFront();
    // A fixed size: of the placement stored for the user only the position applies. `centre`
    // centres the window as well.
    void fixSize(int width, int height, bool centre);

    // Step `step`'s panel and buttons; with `enter` also what entering it does (the welcome step
    // is passed over when the skip setting says so).
    void showStep(int step, bool enter = true);
    // showStep, making `step` the current step.
    void goToStep(int step, bool enter = true);
    // What entering `step` does, once its panel, buttons and title show.
    virtual void enterStep(int step) = 0;
    // Whether Next may move on to `step`; false keeps the current step.
    virtual bool mayEnter(int /*step*/) { return true; }
    // After Next on the last step closed the window.
    virtual void finished() {}
    // What closing stores besides the placement.
    virtual void storeOnClose() {}

    // The working step runs: the buttons rest, the wait pointer shows and the window refuses to
    // close; all back at its end.
    void setRunning(bool running);
    bool running() const { return running_; }
    void closeWindow();

    // Form_Unload; refused while a run works.
    void closeEvent(QCloseEvent* e) override;
    // Esc: the Cancel button, when it is there and enabled.
    void reject() override;

    // Twips of the window's design, in pixels.
    static constexpr int px(int twips) { return ui::px(twips); }
    // Labels break lines at "\n".
    static QString shown(const QString& text);
    // Names `w` and places it (twips).
    template <class W> static W* place(W* w, const char* name, int left, int top, int width, int height)
    {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(px(left), px(top), px(width), px(height));
        return w;
    }

    short step_ = 0; // the current step

private:
    bool skipWelcome() const;

    StepWizardFrame frame_;
    bool running_ = false;
    std::optional<ui::WaitCursor> wait_; // while running
};

} // namespace qor::core
