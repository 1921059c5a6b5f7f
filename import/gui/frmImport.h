#pragma once
// The import wizard: welcome, file selection, import and result, one step at a time. The import
// itself is the GUI-free run of import/ImportRun.h; the window gathers the paths and shows it.
#include "core/gui/StepWizard.h"
#include "import/ImportRun.h"

class QLabel;
class QLineEdit;
class QProgressBar;

namespace qor::import {

class ImportAnimation;

class frmImport : public core::StepWizard {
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
    bool importing() const { return running(); }

    short& EtapaAtual = step_;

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

public slots:
    void cmdArqEmpresa_Click();
    void cmdArqCentroCusto_Click();
    void cmdArqCardMember_Click();
    void cmdArqTransa_Click();

protected:
    void enterStep(int etapa) override;
    // "Concluir" has the history listed again.
    void finished() override;
    // The chosen files, for the next time.
    void storeOnClose() override;

private:
    explicit frmImport(QWidget* parent = nullptr);
    void Form_Load();
    void SelecaoAutomatica();
    void ImportaArquivos();
    void pick(QLineEdit* box, QLabel* label);

    ImportRunResult result_;
    template <class, class> friend class ImportStepView;
};

} // namespace qor::import
