#pragma once
// The LW batch import wizard: welcome, the waiting LW4410 files of the reception folder, the
// batch and its outcome. The batch is the GUI-free loop of import/LwImport.h.
#include "import/LwImport.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace qor {

class ImportAnimation;
class ImportStepPicture;

class frmImportLW : public QDialog {
    Q_OBJECT
public:
    // The open wizard, or nullptr.
    static frmImportLW* instance();
    // The open wizard; created (a child window of the main window when there is one), loaded and
    // shown when it is not open.
    static frmImportLW* showWindow();
    ~frmImportLW() override;

    // The batch is running: the window cannot be closed.
    bool importing() const { return importing_; }

    short EtapaAtual = 0;

    QWidget* picStep[4];
    ImportStepPicture* picInternal[4];
    QLabel* lblDescription[4];
    QCheckBox* chkSkip;
    QGroupBox* fraFrame;
    QLabel* lblAProcessar;
    QListWidget* lstArquivosAImportar;
    QLabel* lblTotalArquivos;
    QLabel* Label2;
    ImportAnimation* anmImport;
    QProgressBar* prgImport;
    QLabel* lblArquivo;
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

protected:
    // Form_Unload; refused while the batch runs.
    void closeEvent(QCloseEvent* e) override;
    // Esc: the Cancel button, when it is enabled.
    void reject() override;

private:
    explicit frmImportLW(QWidget* parent = nullptr);
    void Form_Load();
    void MostraEtapa(int etapa);
    void CarregarLista(const QStringList& names);
    void ImportaArquivosLW();
    void closeWindow();

    bool importing_ = false;
    LwBatchResult result_;
    friend class LwWizardView;
};

} // namespace qor
