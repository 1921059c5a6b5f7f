/*
 * Runs the import wizard through its four steps: welcome, file selection, import and result. The
 * path boxes are the store of the chosen files: the automatic selection and the browse buttons
 * fill them, and selection() reads them back for both the Next button and the run. Entering the
 * import step starts the run, which reports through a WizardView, and then moves on to the result
 * by itself. A window is made by showWindow, which constructs it, adds it to the host and calls
 * Form_Load, in that order.
 */
#include "import/gui/frmImport.h"

#include "core/Config.h"
#include "core/Globals.h"
#include "core/Router.h"
#include "core/Session.h"
#include "core/gui/Host.h"
#include "core/gui/WindowPlacement.h"
#include "import/gui/ImportArt.h"
#include "import/gui/ImportStepView.h"
#include "platform/failure/Failure.h"
#include "platform/progress/Progress.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <tuple>

namespace qor::import {

namespace {

// The one open wizard. A QPointer turns null when the window is destroyed, so the next showWindow
// builds a new one instead of touching a dead pointer.
QPointer<frmImport> gImport;

} // namespace

// The import step as the run drives it; the run also counts the lines read, which the bar shows
// as they move it by a whole percentage.
class WizardView : public ImportStepView<ImportRunView, frmImport> {
public:
    using ImportStepView::ImportStepView;
    void setRange(int maximum) override { lines_.start(maximum); }
    void step() override { lines_.advance(); }

private:
    // The ticker hands its count back to this view's setValue, which moves the bar. It works in
    // qint64 and QProgressBar in int, hence the narrowing.
    progress::Ticker lines_{[this](qint64 value, qint64 maximum) { setValue(int(value), int(maximum)); }};
};

// Null while no wizard is open, so callers must test it.
frmImport* frmImport::instance()
{
    return gImport.data();
}

frmImport* frmImport::showWindow()
{
    // A second request only raises the open wizard; its step, chosen files and any run in progress
    // stay as they are.
    if (gImport) {
        gImport->bringToFront();
        return gImport;
    }
    auto* w = new frmImport;
    w->addToHost();
    w->Form_Load();
    // Shown in front with its frame, whatever child was active.
    core::ActivateChild(w);
    return w;
}

frmImport::frmImport(QWidget* parent) : StepWizard(ImportWizardFrame("frmImport", 6135, 2475), parent)
{
    gImport = this;

    // Panels: welcome, file selection, import, result.
    picStep[1]->resize(px(6315), px(4335));
    picInternal[0]->move(px(60), px(120));
    lblDescription[0]->setGeometry(px(2100), px(60), px(3915), px(1995));
    lblDescription[1]->setGeometry(px(2100), px(120), px(3915), px(1155));
    lblDescription[2]->setGeometry(px(2100), px(60), px(3915), px(2115));
    // The outcome may be a long failure text: the whole height of its panel.
    lblDescription[3]->setGeometry(px(2100), px(60), px(3915), px(4215));

    // Wider than designed: the text needs the room in the fonts found here.
    chkSkip->setGeometry(px(2100), px(2220), px(4035), px(255));

    auto label = [](QWidget* step, const char* name, const QString& text, int left, int top, int width, int height) {
        return place(new QLabel(text, step), name, left, top, width, height);
    };
    // In design units a box ends at 2160 + 3495 = 5655 and its button starts at 5700, ending at
    // 6015 like the description texts (2100 + 3915).
    auto button = [](QWidget* step, const char* name, int left, int top) {
        return place(new QPushButton(QStringLiteral("..."), step), name, left, top, 315, 315);
    };
    // Read-only, so a path gets in only through the automatic selection or a file dialog, never by
    // typing.
    auto box = [](QWidget* step, const char* name, int left, int top) {
        auto* t = place(new QLineEdit(step), name, left, top, 3495, 315);
        t->setReadOnly(true);
        return t;
    };
    QWidget* files = picStep[1];
    lblArqEmpresa =
        label(files, "lblArqEmpresa", QStringLiteral("Arquivo de Empresas (EM___TQ.TXT):"), 2220, 1155, 3870, 255);
    txtArqEmpresa = box(files, "txtArqEmpresa", 2160, 1380);
    cmdArqEmpresa = button(files, "cmdArqEmpresa", 5700, 1380);
    lblArqCentroCusto = label(files, "lblArqCentroCusto", QStringLiteral("Arquivo de Centro de Custos (CU___TQ.TXT):"),
                              2220, 1800, 3870, 255);
    txtArqCentroCusto = box(files, "txtArqCentroCusto", 2160, 2040);
    cmdArqCentroCusto = button(files, "cmdArqCentroCusto", 5700, 2040);
    lblArqCardMember = label(files, "lblArqCardMember", QStringLiteral("Arquivo de Cardmembers (ME___TQ.TXT):"), 2220,
                             2475, 3870, 255);
    txtArqCardMember = box(files, "txtArqCardMember", 2160, 2700);
    cmdArqCardMember = button(files, "cmdArqCardMember", 5700, 2700);
    lblArqTransa =
        label(files, "lblArqTransa", QStringLiteral("Arquivo de Transações (GA___TQ.TXT):"), 2220, 3075, 3870, 255);
    txtArqTransa = box(files, "txtArqTransa", 2160, 3315);
    cmdArqTransa = button(files, "cmdArqTransa", 5715, 3315);
    // Hidden explicitly, so they stay out of sight even when their panel is shown, until
    // HabilitaTela shows them.
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblArqEmpresa, txtArqEmpresa, cmdArqEmpresa, lblArqCentroCusto, txtArqCentroCusto, cmdArqCentroCusto,
             lblArqCardMember, txtArqCardMember, cmdArqCardMember, lblArqTransa, txtArqTransa, cmdArqTransa})
        w->hide();
    // Never shown: it carries the TF path from the automatic selection to selection().
    txtArqTF = box(files, "txtArqTF", 2160, 3700);
    txtArqTF->hide();
    txtArqLW = box(files, "txtArqLW", 2160, 3700);
    txtArqLW->hide();
    // Each box and its "..." button are announced by the label above them.
    const std::tuple<QLabel*, QLineEdit*, QPushButton*> picked[] = {
        {lblArqEmpresa, txtArqEmpresa, cmdArqEmpresa},
        {lblArqCentroCusto, txtArqCentroCusto, cmdArqCentroCusto},
        {lblArqCardMember, txtArqCardMember, cmdArqCardMember},
        {lblArqTransa, txtArqTransa, cmdArqTransa}};
    for (const auto& [caption, path, browse] : picked) {
        // Drops the caption's final colon: "Arquivo de Empresas (EM___TQ.TXT):" is announced
        // without it. A new caption must also end in one character that can be lost.
        const QString name = caption->text().chopped(1);
        path->setAccessibleName(name);
        browse->setAccessibleName(QStringLiteral("Procurar: ") + name);
    }
    txtArqTF->setAccessibleName(QStringLiteral("Arquivo TF"));
    txtArqLW->setAccessibleName(QStringLiteral("Arquivo LW"));

    // ImportStepView reaches the label, summary, bar and animation below by these member names, so
    // renaming one breaks the template.
    QWidget* import = picStep[2];
    lblArquivo = label(import, "lblArquivo", QStringLiteral("Arquivo:"), 2160, 2280, 3855, 255);
    lblDescrImport =
        label(import, "lblDescrImport", QStringLiteral("Resumo do que está sendo feito..."), 2160, 2580, 3855, 255);
    prgImport = new QProgressBar(import);
    prgImport->setObjectName(QStringLiteral("prgImport"));
    prgImport->setGeometry(px(2160), px(2880), px(3855), px(255));
    prgImport->setValue(0);
    anmImport = new ImportAnimation(import);
    anmImport->setObjectName(QStringLiteral("anmImport"));
    anmImport->setGeometry(px(2100), px(3300), px(3915), px(945));

    addButtons();

    // However the box changes (mouse, keyboard, assistive technology), the choice is stored.
    connect(chkSkip, &QCheckBox::toggled, this, &frmImport::chkSkip_Click);
    connect(cmdArqEmpresa, &QPushButton::clicked, this, &frmImport::cmdArqEmpresa_Click);
    connect(cmdArqCentroCusto, &QPushButton::clicked, this, &frmImport::cmdArqCentroCusto_Click);
    connect(cmdArqCardMember, &QPushButton::clicked, this, &frmImport::cmdArqCardMember_Click);
    connect(cmdArqTransa, &QPushButton::clicked, this, &frmImport::cmdArqTransa_Click);
    // textChanged also fires for text set by code, so the Next button is judged again after a
    // clear, an automatic fill or a manual pick alike.
    for (QLineEdit* t : {txtArqEmpresa, txtArqCentroCusto, txtArqCardMember, txtArqTransa, txtArqTF}) {
        connect(t, &QLineEdit::textChanged, this, &frmImport::HabilitaBtnProximo);
        // The file name, at the end of the path, is what the user looks for.
        connect(t, &QLineEdit::textChanged, t, [t](const QString& text) {
            t->setCursorPosition(int(text.size()));
            t->setToolTip(text);
        });
    }
}

void frmImport::Form_Load()
{
    setWindowTitle(kImportCaption);
    // The fixed size first, then the stored position.
    fixSize(6670, 4860, true);
    core::LoadFormSettings(this);

    lblDescription[0]->setText(
        shown("Bem-vindo ao Assistente de Importação de Arquivos do Sorbela – Vidariziz\r\n\r\nEste assistente irá "
              "ajudá-lo a importar os arquivos eletrônicos de sua Conta de cartão Vidariziz de forma rápida e "
              "fácil.\r\n\r\nPara iniciar a importação do arquivo, clique em 'Próximo'."));
    lblDescription[1]->setText(shown("Selecione os arquivos eletrônicos que serão importados. \r\n\r\nDica: Você pode "
                                     "selecionar o botão à direita para localizar os arquivos mais facilmente"));
    lblDescription[2]->setText(shown(
        "O Sorbela – Vidariziz está importando os arquivos que você selecionou. \r\n\r\nAguarde... \r\n\r\nAviso: "
        "O tamanho do arquivo e a velocidade do seu computador influenciam no tempo de processamento desta "
        "operação."));
    ui::DoEvents();

    HabilitaTela();
    goToStep(0);
}

// Undoes the constructor's hide() for the four TQ rows; the TF and LW boxes are left out on
// purpose of staying hidden. Inside a panel that is not visible yet, show() takes effect once the
// panel appears.
void frmImport::HabilitaTela()
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblArqEmpresa, txtArqEmpresa, cmdArqEmpresa, lblArqCentroCusto, txtArqCentroCusto, cmdArqCentroCusto,
             lblArqCardMember, txtArqCardMember, cmdArqCardMember, lblArqTransa, txtArqTransa, cmdArqTransa})
        w->show();
}

void frmImport::HabilitaBtnProximo()
{
    // The qualified name is needed: unqualified, the call would find this member, which takes no
    // argument, and not the free function that judges a selection.
    cmdNext->setEnabled(qor::import::HabilitaBtnProximo(selection()));
}

// Takes a snapshot of the boxes, the hidden ones included, so a path left in txtArqTF counts
// although the user can't see it.
ImportSelection frmImport::selection() const
{
    ImportSelection s;
    s.empresa = txtArqEmpresa->text();
    s.centroCusto = txtArqCentroCusto->text();
    s.cardMember = txtArqCardMember->text();
    s.transacoes = txtArqTransa->text();
    s.tf = txtArqTF->text();
    s.lw = txtArqLW->text();
    return s;
}

// Does the work of a step as it is entered. Step 1 refills the boxes each time, so coming back to
// it normally replaces files picked by hand.
void frmImport::enterStep(int etapa)
{
    switch (etapa) {
    case 1:
        SelecaoAutomatica();
        break;
    case 2: {
        // Another run holds the program: the files stay chosen on the selection step.
        auto run = core::StartRun();
        if (!run) {
            // Entering step 1 in the usual way would run SelecaoAutomatica and clear the boxes;
            // the false argument goes back without that.
            goToStep(1, false);
            break;
        }
        ImportaArquivos();
        // Gives the run up before the result step is entered; otherwise it would be held until the
        // end of this block, through all that goToStep(3) does.
        run.reset();
        goToStep(3);
        break;
    }
    case 3:
        // ImportaArquivos has already put the run's own description here. Only when that was empty
        // is a text made from result_.
        if (lblDescription[3]->text().isEmpty())
            lblDescription[3]->setText(shown(ResultadoImportacao(result_)));
        break;
    default:
        break;
    }
}

// Empties the boxes before searching, so that when nothing usable is found no path of an earlier
// visit remains to be imported.
void frmImport::SelecaoAutomatica()
{
    txtArqEmpresa->clear();
    txtArqCentroCusto->clear();
    txtArqCardMember->clear();
    txtArqTransa->clear();
    // A TF path of an earlier selection must not be imported again unseen.
    txtArqTF->clear();
    const AutoSelection found = SelecionaArquivosRecebidos(core::config().receivedDirectory());
    if (!found.usable) {
        ui::MsgBox(QStringLiteral("Não há arquivos Vidariziz no diretório de recebimento.\rCertifique-se que já foi "
                                  "feito o recebimento."),
                   ui::OKOnly | ui::Exclamation, QStringLiteral("Aviso !!!"));
        // Next stays off only until a box changes: a file picked by hand fires textChanged, and
        // the selection is judged again.
        cmdNext->setEnabled(false);
        return;
    }
    txtArqTF->setText(found.files.tf);
    txtArqEmpresa->setText(found.files.empresa);
    txtArqCentroCusto->setText(found.files.centroCusto);
    txtArqCardMember->setText(found.files.cardMember);
    txtArqTransa->setText(found.files.transacoes);
    // The setText calls above each judged a half-filled selection, and one that changes nothing
    // sends no signal; this call judges the complete set.
    HabilitaBtnProximo();
}

void frmImport::ImportaArquivos()
{
    // The view lives only for this call and writes straight to this window's widgets, so the run
    // must not keep the pointer after it returns.
    WizardView view(*this);
    result_ = qor::import::ImportaArquivos(selection(), &view);
    lblDescription[3]->setText(shown(result_.descricao));
}

void frmImport::finished()
{
    // result_ is not consulted, so the history opens after a failed import too.
    core::router().open(core::WindowId::History, core::kRefreshHistory);
}

// Uses the label, less its colon, as the dialog title and the box's present path as the starting
// point. Cancelling returns an empty name and changes nothing, the TF path included. Otherwise the
// TF path goes first, so that the check set off by the new text already sees a selection without
// it.
void frmImport::pick(QLineEdit* target, QLabel* caption)
{
    const QString file = ui::GetOpenFileName(this, caption->text().chopped(1), target->text(),
                                             QStringLiteral("Arquivos Texto (*.txt *.TXT);;Todos os Arquivos (*)"));
    if (file.isEmpty())
        return;
    // A TQ file picked by hand means a TQ import.
    txtArqTF->clear();
    target->setText(file);
}

void frmImport::cmdArqEmpresa_Click()
{
    pick(txtArqEmpresa, lblArqEmpresa);
}

void frmImport::cmdArqCentroCusto_Click()
{
    pick(txtArqCentroCusto, lblArqCentroCusto);
}

void frmImport::cmdArqCardMember_Click()
{
    pick(txtArqCardMember, lblArqCardMember);
}

void frmImport::cmdArqTransa_Click()
{
    pick(txtArqTransa, lblArqTransa);
}

frmImport::~frmImport()
{
    // The view marks both the window and the session as running. If the window goes away in the
    // middle of a run, the session's mark would outlive it and is taken back here.
    if (running())
        core::session().setImporting(false);
}

// Stores the four visible paths as they stand, so empty boxes overwrite the paths stored earlier.
// The TF and LW paths are not kept.
void frmImport::storeOnClose()
{
    settings::SaveSetting("Settings", "LastImportedCardMember", txtArqCardMember->text());
    settings::SaveSetting("Settings", "LastImportedEmpresa", txtArqEmpresa->text());
    settings::SaveSetting("Settings", "LastImportedCentroCusto", txtArqCentroCusto->text());
    settings::SaveSetting("Settings", "LastImportedTransa", txtArqTransa->text());
}

} // namespace qor::import
