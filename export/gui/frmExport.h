#pragma once
// The export assistant: welcome, folder and file options, export and result, one step at a
// time. It writes the report window's selection through the GUI-free exports (delimited files,
// or one statement per card); the window gathers the folder and options and shows the outcome.
#include "core/Session.h"
#include "core/gui/StepWizard.h"
#include "export/AssistantRequest.h"

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;

namespace qor::exporting {

class ExportAnimation;

class frmExport : public core::StepWizard {
    Q_OBJECT
public:
    // The open assistant, or nullptr.
    static frmExport* instance();
    // Opens the assistant for the report window's selection (a child window of the main window
    // when there is one). An open assistant only comes to the front, in its
    // step. Without a current statement it says so and closes again: nullptr.
    static frmExport* showWindow(const ReportSelection& selection);
    ~frmExport() override;

    // The export is running: the window cannot be closed.
    bool exporting() const { return running(); }
    // What the export operations are given (the statement and row text taken at opening).
    AssistantRequest request() const;

    short& mintEtapaAtual = step_;

    QGroupBox* Frm;
    QRadioButton* OptYes;
    QRadioButton* Optno;
    QGroupBox* frameIdioma;
    QRadioButton* optPortugues;
    QRadioButton* optIngles;
    QLabel* lblZirqFileName;
    QLineEdit* txtZirqFileName;
    QPushButton* cmdZirqFileName;
    ExportAnimation* anmImport;
    QProgressBar* prgImport;
    QLabel* lblDescrImport;

public slots:
    void cmdZirqFileName_Click();
    void OptYes_Click();
    void Optno_Click();
    void optLanguage_Click();

protected:
    void enterStep(int etapa) override;
    // The export step holds the program's run: another run refuses it and the step stays.
    bool mayEnter(int etapa) override;
    // The folder, for the next time.
    void storeOnClose() override;
    // Enter: Next, the default button, also inside the main window's area where the dialog's own
    // default-button handling does not reach.
    void keyPressEvent(QKeyEvent* e) override;

private:
    explicit frmExport(const ReportSelection& selection, QWidget* parent = nullptr);
    // Form_Load; false when no statement is selected (the steps are not prepared).
    bool Form_Load();
    void ExecutaExportacao();
    void showLanguages(bool shown);

    ReportSelection selection_;
    QString statement_;
    QString rowText_;
    std::unique_ptr<core::BusyGuard> run_;
};

} // namespace qor::exporting
