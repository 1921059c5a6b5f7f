#pragma once
// The import wizard: welcome, file selection, import and result, one step at a time. The import
// itself is the GUI-free run of import/ImportRun.h; the window gathers the paths and shows it.
#include "import/ImportRun.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace qor {

class ImportAnimation;
class ImportStepPicture;

class frmImport : public QDialog {
    Q_OBJECT
public:
    // The open wizard, or nullptr.
    static frmImport* instance();
    // The open wizard; created (a child window of the main window when there is one), loaded and
    // shown when it is not open.
    static frmImport* showWindow();
    ~frmImport() override;

    // Enables Next from the file boxes.
    void HabilitaBtnProximo();
    // Shows the four TQ file rows.
    void HabilitaTela();
    // The paths in the six boxes.
    ImportSelection selection() const;
    // An import is running: the window cannot be closed.
    bool importing() const { return importing_; }

    short EtapaAtual = 0;

    QWidget* picStep[4];
    ImportStepPicture* picInternal[4];
    QLabel* lblDescription[4];
    QPushButton* cmdPrevious;
    QPushButton* cmdNext;
    QPushButton* cmdCancel;
    QCheckBox* chkSkip;
    QLabel* lblArqEmpresa;
    QLabel* lblArqCentroCusto;
    QLabel* lblArqCardMember;
    QLabel* lblArqTransa;
    QLineEdit* txtArqEmpresa;
    QLineEdit* txtArqCentroCusto;
    QLineEdit* txtArqCardMember;
    QLineEdit* txtArqTransa;
    QLineEdit* txtArqTF;
    QLineEdit* txtArqLW;
    QPushButton* cmdArqEmpresa;
    QPushButton* cmdArqCentroCusto;
    QPushButton* cmdArqCardMember;
    QPushButton* cmdArqTransa;
    QLabel* lblArquivo;
    QLabel* lblDescrImport;
    QProgressBar* prgImport;
    ImportAnimation* anmImport;
    QTimer* tmrEDI;

public slots:
    void cmdNext_Click();
    void cmdPrevious_Click();
    void cmdCancel_Click();
    void chkSkip_Click();
    void cmdArqEmpresa_Click();
    void cmdArqCentroCusto_Click();
    void cmdArqCardMember_Click();
    void cmdArqTransa_Click();

protected:
    // Form_Unload; refused while an import runs.
    void closeEvent(QCloseEvent* e) override;
    // Esc: the Cancel button, when it is enabled.
    void reject() override;

private:
    explicit frmImport(QWidget* parent = nullptr);
    void Form_Load();
    void MostraEtapa(int etapa);
    // The step's pictures and buttons, and with `act` what entering it does.
    void showStep(int etapa, bool act);
    void SelecaoAutomatica();
    void ImportaArquivos();
    void pick(QLineEdit* box, QLabel* label);
    void closeWindow();

    bool importing_ = false;
    ImportRunResult result_;
    friend class WizardView;
};

} // namespace qor
