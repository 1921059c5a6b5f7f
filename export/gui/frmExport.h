#pragma once
// The export assistant: welcome, folder and file options, export and result, one step at a
// time. It writes the report window's selection through the GUI-free exports (delimited files,
// or one statement per card); the window gathers the folder and options and shows the outcome.
#include "core/Session.h"
#include "export/AssistantRequest.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace qor::exporting {

class ExportAnimation;
class ExportStepPicture;

class frmExport : public QDialog {
    Q_OBJECT
public:
    // The open assistant, or nullptr.
    static frmExport* instance();
    // Opens the assistant for the report types ticked in the report window (a child window of
    // the main window when there is one). An open assistant only comes to the front, in its
    // step. Without a current statement it says so and closes again: nullptr.
    static frmExport* showWindow(const ReportTypes& ticked);
    ~frmExport() override;

    // The export is running: the window cannot be closed.
    bool exporting() const { return exporting_; }
    // What the export operations are given (the statement and row text taken at opening).
    AssistantRequest request() const;

    short mintEtapaAtual = 0;

    QWidget* picStep[4];
    ExportStepPicture* picInternal[4];
    QLabel* lblDescription[4];
    QCheckBox* chkSkip;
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
    QPushButton* cmdPrevious;
    QPushButton* cmdNext;
    QPushButton* cmdCancel;
    QTimer* tmrEDI;

public slots:
    void cmdNext_Click();
    void cmdPrevious_Click();
    void cmdCancel_Click();
    void chkSkip_Click();
    void cmdZirqFileName_Click();
    void OptYes_Click();
    void Optno_Click();
    void optLanguage_Click();

protected:
    // Form_Unload; refused while the export runs.
    void closeEvent(QCloseEvent* e) override;
    // Esc: the Cancel button, when it is there and enabled.
    void reject() override;
    // Enter: Next, the default button, also inside the main window's area where the dialog's own
    // default-button handling does not reach.
    void keyPressEvent(QKeyEvent* e) override;

private:
    explicit frmExport(const ReportTypes& ticked, QWidget* parent = nullptr);
    // Form_Load; false when no statement is selected (the steps are not prepared).
    bool Form_Load();
    void MostraEtapa(int etapa);
    void ExecutaExportacao();
    void closeWindow();
    void showLanguages(bool shown);

    ReportTypes ticked_;
    QString statement_;
    QString rowText_;
    bool exporting_ = false;
    std::unique_ptr<BusyGuard> run_;
};

} // namespace qor::exporting
