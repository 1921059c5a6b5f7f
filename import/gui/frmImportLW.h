#pragma once
// The LW batch import wizard: welcome, the waiting LW4410 files of the reception folder, the
// batch and its outcome. The batch is the GUI-free loop of import/LwImport.h.
#include "core/gui/StepWizard.h"
#include "import/LwImport.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;

namespace qor::import {

class ImportAnimation;

class frmImportLW : public core::StepWizard {
    Q_OBJECT
public:
    // The open wizard, or nullptr.
    static frmImportLW* instance();
    // The open wizard; created (a child window of the main window when there is one), loaded and
    // shown when it is not open.
    static frmImportLW* showWindow();
    ~frmImportLW() override;

    // The batch is running: the window cannot be closed.
    bool importing() const { return running(); }

    short& EtapaAtual = step_;

    QGroupBox* fraFrame;
    QLabel* lblAProcessar;
    QListWidget* lstArquivosAImportar;
    QLabel* lblTotalArquivos;
    QLabel* Label2;
    ImportAnimation* anmImport;
    QProgressBar* prgImport;
    QLabel* lblArquivo;
    QLabel* lblDescrImport;

protected:
    void enterStep(int etapa) override;
    // "Concluir" has the history listed again.
    void finished() override;

private:
    explicit frmImportLW(QWidget* parent = nullptr);
    void Form_Load();
    void CarregarLista(const QStringList& names);
    void ImportaArquivosLW();

    LwBatchResult result_;
    template <class, class> friend class ImportStepView;
    friend class LwWizardView;
};

} // namespace qor::import
