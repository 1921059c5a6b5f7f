/*
 * Drives a four-step wizard that lists the waiting files, runs the batch import over them and
 * shows its outcome. showWindow keeps a single window: the constructor builds the widgets and
 * registers it, then Form_Load fills in the texts and enters step 0. The work hangs on enterStep,
 * where step 1 reads the reception folder and step 2 runs the whole batch before moving on to step
 * 3, or back to step 1 when the batch was refused. The batch reports through LwWizardView, and its
 * result stays in result_.
 */
#include "import/gui/frmImportLW.h"

#include "core/Config.h"
#include "core/Globals.h"
#include "core/Router.h"
#include "core/Session.h"
#include "core/gui/Host.h"
#include "core/gui/WindowPlacement.h"
#include "import/gui/ImportArt.h"
#include "import/gui/ImportStepView.h"
#include "platform/failure/Failure.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace qor::import {

namespace {

// QPointer turns null by itself when the window is destroyed, so instance() and showWindow() see
// no dangling pointer and the wizard can be created anew.
QPointer<frmImportLW> gImportLW;

} // namespace

// The import step as the batch drives it; the batch also lists the waiting files again.
class LwWizardView : public ImportStepView<LwImportView, frmImportLW> {
public:
    using ImportStepView::ImportStepView;
    void showList(const QStringList& names) override { w_.CarregarLista(names); }
};

frmImportLW* frmImportLW::instance()
{
    return gImportLW.data();
}

frmImportLW* frmImportLW::showWindow()
{
    if (gImportLW) {
        gImportLW->bringToFront();
        return gImportLW;
    }
    auto* w = new frmImportLW;
    w->addToHost();
    w->Form_Load();
    // Shown in front with its frame, whatever child was active.
    core::ActivateChild(w);
    return w;
}

frmImportLW::frmImportLW(QWidget* parent) : StepWizard(ImportWizardFrame("frmImportLW", 6555, 2595), parent)
{
    // Registered before Form_Load, which lets pending events run: a showWindow call made from one
    // of them finds this window instead of building a second.
    gImportLW = this;

    // Each description first gets the same box, then two are changed. The list step keeps only a
    // strip ending at 60 + 495 = 555, because fraFrame starts at 600 in that step.
    for (QLabel* description : lblDescription)
        description->setGeometry(px(2100), px(60), px(4335), px(1995));
    lblDescription[1]->setGeometry(px(2100), px(60), px(4335), px(495));
    // The outcome may be a long failure text: the whole height of its panel.
    lblDescription[3]->setGeometry(px(2100), px(60), px(4335), px(4215));

    chkSkip->setGeometry(px(2100), px(2220), px(4335), px(255));

    fraFrame =
        place(new QGroupBox(QStringLiteral("  Lista de importação  "), picStep[1]), "fraFrame", 2100, 600, 4335, 3615);
    lblAProcessar = place(new QLabel(QStringLiteral("Os arquivos abaixo serão importados:"), fraFrame), "lblAProcessar",
                          120, 300, 4095, 255);
    // The list and its labels are children of fraFrame, so their positions count from the corner
    // of the frame, not of the step panel.
    lstArquivosAImportar = new QListWidget(fraFrame);
    lstArquivosAImportar->setObjectName(QStringLiteral("lstArquivosAImportar"));
    lstArquivosAImportar->setAccessibleName(lblAProcessar->text().chopped(1));
    lstArquivosAImportar->setGeometry(px(120), px(600), px(4095), px(2535));
    lblTotalArquivos = place(new QLabel(QString(), fraFrame), "lblTotalArquivos", 120, 3240, 600, 255);
    lblTotalArquivos->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2 = place(new QLabel(QStringLiteral("Arquivo(s)"), fraFrame), "Label2", 780, 3240, 1500, 255);

    QWidget* import = picStep[2];
    lblArquivo = place(new QLabel(QStringLiteral("Arquivo:"), import), "lblArquivo", 2160, 2280, 4215, 255);
    lblDescrImport = place(new QLabel(QStringLiteral("Resumo do que está sendo feito..."), import), "lblDescrImport",
                           2160, 2580, 4215, 255);
    prgImport = new QProgressBar(import);
    prgImport->setObjectName(QStringLiteral("prgImport"));
    prgImport->setGeometry(px(2160), px(2880), px(4215), px(255));
    prgImport->setValue(0);
    anmImport = new ImportAnimation(import);
    anmImport->setObjectName(QStringLiteral("anmImport"));
    anmImport->setGeometry(px(2100), px(3300), px(4275), px(945));

    addButtons();
    connect(chkSkip, &QCheckBox::clicked, this, &frmImportLW::chkSkip_Click);
}

void frmImportLW::Form_Load()
{
    setWindowTitle(kImportCaption);
    // Sized before its stored place is read: a window of fixed size never takes a stored or
    // inherited maximised state.
    fixSize(6675, 4905, false);
    core::LoadFormSettings(this);

    lblDescription[0]->setText(
        shown("Bem-vindo ao Assistente de Importação de Arquivos do Sorbela – Vidariziz\r\n\r\nEste assistente irá "
              "ajudá-lo a importar os arquivos eletrônicos de sua Conta de cartão Vidariziz de forma rápida e "
              "fácil.\r\n\r\nPara iniciar a importação do arquivo, clique em 'Próximo'."));
    lblDescription[1]->setText(shown("Arquivos eletrônicos que serão importados. "));
    lblDescription[2]->setText(shown(
        "O Sorbela – Vidariziz está importando os arquivos que você selecionou. \r\n\r\nAguarde... \r\n\r\nAviso: "
        "O tamanho do arquivo e a velocidade do seu computador influenciam no tempo de processamento desta "
        "operação."));
    // The panels are stacked on one spot, so the raise() in enterStep is what puts the current
    // step on top.
    for (QWidget* p : picStep) {
        p->hide();
        p->move(px(60), px(60));
        ui::DoEvents();
    }
    goToStep(0);
}

void frmImportLW::enterStep(int etapa)
{
    picStep[etapa]->raise();
    switch (etapa) {
    case 1: {
        // The folder is read on each entry into this step, so coming back picks up files that
        // arrived or left since.
        const QStringList names = ListaArquivosLW(core::config().receivedDirectory());
        if (names.isEmpty()) {
            ui::MsgBox(kSemArquivosLW, ui::OKOnly | ui::Exclamation, QStringLiteral("Aviso !!!"));
            cmdNext->setEnabled(false);
            break;
        }
        // A list shown before (an empty folder, then files received) enables Next again.
        cmdNext->setEnabled(true);
        CarregarLista(names);
        break;
    }
    case 2:
        // The batch runs to its end inside this call, so the step change below finds result_
        // filled.
        ImportaArquivosLW();
        if (result_.refused) {
            goToStep(1);
            break;
        }
        goToStep(3);
        break;
    case 3:
        // ImportaArquivosLW has already put result_.descricao here; the text of
        // ResultadoImportacaoLW serves only when that was empty.
        if (lblDescription[3]->text().isEmpty())
            lblDescription[3]->setText(shown(ResultadoImportacaoLW(result_)));
        repaint();
        break;
    default:
        break;
    }
}

void frmImportLW::CarregarLista(const QStringList& names)
{
    ui::WaitCursor wait;
    lstArquivosAImportar->clear();
    // The placeholder needs DoEvents to get painted, as the list is refilled within the same call;
    // the second clear() removes it.
    lstArquivosAImportar->addItem(QStringLiteral("Aguarde ordenação dos arquivos..."));
    ui::DoEvents();
    lstArquivosAImportar->clear();
    lstArquivosAImportar->addItems(names);
    lblTotalArquivos->setText(QString::number(names.size()));
}

void frmImportLW::ImportaArquivosLW()
{
    LwWizardView view(*this);
    // The qualified name picks the free function of the batch; unqualified, the member of the same
    // name would be found first.
    result_ = qor::import::ImportaArquivosLW(&view);
    lblDescription[3]->setText(shown(result_.descricao));
}

void frmImportLW::finished()
{
    core::router().open(core::WindowId::History, core::kRefreshHistory);
}

frmImportLW::~frmImportLW()
{
    // Destroyed in mid-batch, the window takes the importing mark off the session, so that the
    // mark does not outlast it.
    if (running())
        core::session().setImporting(false);
}

} // namespace qor::import
