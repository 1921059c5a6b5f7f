#include "import/gui/frmImport.h"

#include "core/Config.h"
#include "core/Globals.h"
#include "core/Router.h"
#include "core/Session.h"
#include "core/gui/Host.h"
#include "core/gui/WindowPlacement.h"
#include "import/gui/ImportArt.h"
#include "platform/failure/Failure.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace qor {

namespace {

QPointer<frmImport> gImport;

const QString kCaption = QStringLiteral("Assistente de Importação de Arquivos");
const QString kProximo = QStringLiteral("Próximo >");
const QString kConcluir = QStringLiteral("Concluir");

// Twips of the window's design, in pixels.
int px(int twips)
{
    return twips / 15;
}

// Labels break lines at "\n".
QString shown(const QString& text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(px(left), px(top), px(width), px(height));
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, int left, int top, int width, int height)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(px(left), px(top), px(width), px(height));
    return b;
}

QLineEdit* box(QWidget* parent, const char* name, int left, int top)
{
    auto* t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setReadOnly(true);
    t->setGeometry(px(left), px(top), px(3495), px(315));
    return t;
}

// "ShowFirstScreen" reads as the number 1.
bool skipWelcome()
{
    bool ok = false;
    const double v = settings::GetSetting("Settings", "ShowFirstScreen", "0").trimmed().toDouble(&ok);
    return ok && v == 1;
}

} // namespace

// The import step as the run drives it.
class WizardView : public ImportRunView {
public:
    explicit WizardView(frmImport& w) : w_(w) {}
    void setArquivo(const QString& path) override { w_.lblArquivo->setText(path); }
    void setDescricao(const QString& text) override
    {
        w_.lblDescrImport->setText(text);
        w_.lblDescrImport->repaint();
    }
    void setRange(int maximum) override
    {
        w_.prgImport->setRange(0, maximum);
        w_.prgImport->setValue(0);
    }
    void step() override { w_.prgImport->setValue(w_.prgImport->value() + 1); }
    void setValue(int value, int maximum) override
    {
        if (w_.prgImport->maximum() != maximum)
            w_.prgImport->setRange(0, maximum);
        w_.prgImport->setValue(value);
    }
    void setAnimation(bool playing) override
    {
        if (playing)
            w_.anmImport->start();
        else
            w_.anmImport->stop();
    }
    void setRunning(bool running) override
    {
        w_.importing_ = running;
        session().setImporting(running);
        w_.cmdNext->setEnabled(!running);
        w_.cmdPrevious->setEnabled(!running);
        w_.cmdCancel->setEnabled(!running);
        if (running)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }

private:
    frmImport& w_;
};

frmImport* frmImport::instance()
{
    return gImport.data();
}

frmImport* frmImport::showWindow()
{
    if (gImport) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(gImport->parentWidget()))
            sub->mdiArea()->setActiveSubWindow(sub);
        gImport->activateWindow();
        return gImport;
    }
    auto* w = new frmImport;
    // A fixed frame with its close box only.
    if (Host* host = CurrentHost())
        host->addChild(w, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint);
    w->Form_Load();
    w->show();
    return w;
}

frmImport::frmImport(QWidget* parent) : QDialog(parent)
{
    gImport = this;
    setObjectName(QStringLiteral("frmImport"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    // Panels: welcome, file selection, import, result.
    for (int i = 0; i < 4; ++i) {
        picStep[i] = new QWidget(this);
        picStep[i]->setObjectName(QStringLiteral("picStep(%1)").arg(i));
        picStep[i]->setAutoFillBackground(true);
        picStep[i]->setBackgroundRole(QPalette::Button);
        picStep[i]->setGeometry(px(60), px(60), px(i == 1 ? 6315 : 6135), px(4335));
        picStep[i]->hide();

        picInternal[i] = new ImportStepPicture(picStep[i]);
        picInternal[i]->setObjectName(QStringLiteral("picInternal(%1)").arg(i));
        if (i == 0)
            picInternal[i]->setGeometry(px(60), px(120), px(1875), px(4155));
        else
            picInternal[i]->setGeometry(px(120), px(60), px(1875), px(4155));

        lblDescription[i] = new QLabel(picStep[i]);
        lblDescription[i]->setObjectName(QStringLiteral("lblDescription(%1)").arg(i));
        lblDescription[i]->setWordWrap(true);
        lblDescription[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    lblDescription[0]->setGeometry(px(2100), px(60), px(3915), px(1995));
    lblDescription[1]->setGeometry(px(2100), px(120), px(3915), px(1155));
    lblDescription[2]->setGeometry(px(2100), px(60), px(3915), px(2115));
    // The outcome may be a long failure text: the whole height of its panel.
    lblDescription[3]->setGeometry(px(2100), px(60), px(3915), px(4215));

    chkSkip = new QCheckBox(QStringLiteral("Não mostrar mais esta tela na próxima vez"), picStep[0]);
    chkSkip->setObjectName(QStringLiteral("chkSkip"));
    // Wider than designed: the text needs the room in the fonts found here.
    chkSkip->setGeometry(px(2100), px(2220), px(4035), px(255));

    QWidget* files = picStep[1];
    lblArqEmpresa =
        label(files, "lblArqEmpresa", QStringLiteral("Arquivo de Empresas (EM___TQ.TXT):"), 2220, 1155, 3870, 255);
    txtArqEmpresa = box(files, "txtArqEmpresa", 2160, 1380);
    cmdArqEmpresa = button(files, "cmdArqEmpresa", QStringLiteral("..."), 5700, 1380, 315, 315);
    lblArqCentroCusto = label(files, "lblArqCentroCusto", QStringLiteral("Arquivo de Centro de Custos (CU___TQ.TXT):"),
                              2220, 1800, 3870, 255);
    txtArqCentroCusto = box(files, "txtArqCentroCusto", 2160, 2040);
    cmdArqCentroCusto = button(files, "cmdArqCentroCusto", QStringLiteral("..."), 5700, 2040, 315, 315);
    lblArqCardMember = label(files, "lblArqCardMember", QStringLiteral("Arquivo de Cardmembers (ME___TQ.TXT):"), 2220,
                             2475, 3870, 255);
    txtArqCardMember = box(files, "txtArqCardMember", 2160, 2700);
    cmdArqCardMember = button(files, "cmdArqCardMember", QStringLiteral("..."), 5700, 2700, 315, 315);
    lblArqTransa =
        label(files, "lblArqTransa", QStringLiteral("Arquivo de Transações (GA___TQ.TXT):"), 2220, 3075, 3870, 255);
    txtArqTransa = box(files, "txtArqTransa", 2160, 3315);
    cmdArqTransa = button(files, "cmdArqTransa", QStringLiteral("..."), 5715, 3315, 315, 315);
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblArqEmpresa, txtArqEmpresa, cmdArqEmpresa, lblArqCentroCusto, txtArqCentroCusto, cmdArqCentroCusto,
             lblArqCardMember, txtArqCardMember, cmdArqCardMember, lblArqTransa, txtArqTransa, cmdArqTransa})
        w->hide();
    txtArqTF = box(files, "txtArqTF", 2160, 3700);
    txtArqTF->hide();
    txtArqLW = box(files, "txtArqLW", 2160, 3700);
    txtArqLW->hide();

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

    cmdPrevious = button(this, "cmdPrevious", QStringLiteral("< Voltar"), 2475, 4500, 1230, 315);
    cmdPrevious->setToolTip(QStringLiteral("Voltar p/ a etapa anterior"));
    cmdNext = button(this, "cmdNext", kProximo, 3720, 4500, 1170, 315);
    cmdNext->setToolTip(QStringLiteral("Próxima etapa"));
    cmdNext->setDefault(true);
    cmdNext->setAutoDefault(true);
    cmdCancel = button(this, "cmdCancel", QStringLiteral("Cancelar"), 5040, 4500, 1230, 315);
    cmdCancel->setToolTip(QStringLiteral("Fechar"));
    cmdPrevious->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);

    tmrEDI = new QTimer(this);
    tmrEDI->setObjectName(QStringLiteral("tmrEDI"));
    tmrEDI->setInterval(3000);
    connect(tmrEDI, &QTimer::timeout, tmrEDI, &QTimer::stop);
    tmrEDI->start();

    connect(cmdNext, &QPushButton::clicked, this, &frmImport::cmdNext_Click);
    connect(cmdPrevious, &QPushButton::clicked, this, &frmImport::cmdPrevious_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmImport::cmdCancel_Click);
    // However the box changes (mouse, keyboard, assistive technology), the choice is stored.
    connect(chkSkip, &QCheckBox::toggled, this, &frmImport::chkSkip_Click);
    connect(cmdArqEmpresa, &QPushButton::clicked, this, &frmImport::cmdArqEmpresa_Click);
    connect(cmdArqCentroCusto, &QPushButton::clicked, this, &frmImport::cmdArqCentroCusto_Click);
    connect(cmdArqCardMember, &QPushButton::clicked, this, &frmImport::cmdArqCardMember_Click);
    connect(cmdArqTransa, &QPushButton::clicked, this, &frmImport::cmdArqTransa_Click);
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
    setWindowTitle(kCaption);
    // A fixed size first: of the placement stored for the user only the position applies.
    setFixedSize(px(6670), px(4860));
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->adjustSize();
        CenterForm(this);
        // A main window not laid out yet has no room to centre in.
        sub->move(std::max(0, sub->x()), std::max(0, sub->y()));
    } else {
        CenterForm(this);
    }
    LoadFormSettings(this);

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
    EtapaAtual = 0;
    MostraEtapa(0);
}

void frmImport::HabilitaTela()
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblArqEmpresa, txtArqEmpresa, cmdArqEmpresa, lblArqCentroCusto, txtArqCentroCusto, cmdArqCentroCusto,
             lblArqCardMember, txtArqCardMember, cmdArqCardMember, lblArqTransa, txtArqTransa, cmdArqTransa})
        w->show();
}

void frmImport::HabilitaBtnProximo()
{
    cmdNext->setEnabled(qor::HabilitaBtnProximo(selection()));
}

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

void frmImport::MostraEtapa(int etapa)
{
    for (int i = 0; i < 4; ++i)
        picStep[i]->setVisible(i == etapa);
    if (etapa <= 1) {
        cmdPrevious->setEnabled(false);
        cmdNext->setText(kProximo);
        cmdCancel->setEnabled(true);
    } else if (etapa == 3) {
        cmdNext->setText(kConcluir);
        cmdCancel->setEnabled(false);
        cmdPrevious->setEnabled(true);
    } else {
        cmdPrevious->setEnabled(true);
        cmdNext->setText(kProximo);
        cmdCancel->setEnabled(true);
    }
    if (etapa == 0 && skipWelcome()) {
        cmdNext_Click();
        return;
    }
    setWindowTitle(kCaption);
    switch (etapa) {
    case 1:
        SelecaoAutomatica();
        break;
    case 2:
        ImportaArquivos();
        EtapaAtual = 3;
        MostraEtapa(3);
        break;
    case 3:
        if (lblDescription[3]->text().isEmpty())
            lblDescription[3]->setText(shown(ResultadoImportacao(result_)));
        break;
    default:
        break;
    }
}

void frmImport::SelecaoAutomatica()
{
    try {
        LeConfiguracao();
    } catch (const std::exception& e) {
        ui::MsgBox(FormatFailure(e, FailureLayout::TextNumber));
    }
    txtArqEmpresa->clear();
    txtArqCentroCusto->clear();
    txtArqCardMember->clear();
    txtArqTransa->clear();
    // A TF path of an earlier selection must not be imported again unseen.
    txtArqTF->clear();
    const AutoSelection found = SelecionaArquivosRecebidos(gstrReceivedDirectory);
    if (!found.usable) {
        ui::MsgBox(QStringLiteral("Não há arquivos Vidariziz no diretório de recebimento.\rCertifique-se que já foi "
                                  "feito o recebimento."),
                   ui::OKOnly | ui::Exclamation, QStringLiteral("Aviso !!!"));
        cmdNext->setEnabled(false);
        return;
    }
    txtArqTF->setText(found.files.tf);
    txtArqEmpresa->setText(found.files.empresa);
    txtArqCentroCusto->setText(found.files.centroCusto);
    txtArqCardMember->setText(found.files.cardMember);
    txtArqTransa->setText(found.files.transacoes);
    HabilitaBtnProximo();
}

void frmImport::ImportaArquivos()
{
    try {
        LeConfiguracao();
    } catch (const std::exception& e) {
        ui::MsgBox(FormatFailure(e, FailureLayout::TextNumber));
    }
    WizardView view(*this);
    result_ = qor::ImportaArquivos(selection(), &view);
    lblDescription[3]->setText(shown(result_.descricao));
}

void frmImport::cmdNext_Click()
{
    if (cmdNext->text() == kConcluir) {
        closeWindow();
        router().open(WindowId::History, kRefreshHistory);
        return;
    }
    if (EtapaAtual < 3)
        ++EtapaAtual;
    MostraEtapa(EtapaAtual);
}

void frmImport::cmdPrevious_Click()
{
    if (EtapaAtual >= 2)
        EtapaAtual = 1;
    MostraEtapa(EtapaAtual);
}

void frmImport::cmdCancel_Click()
{
    ui::DoEvents();
    closeWindow();
}

void frmImport::chkSkip_Click()
{
    settings::SaveSetting("Settings", "ShowFirstScreen", chkSkip->isChecked() ? "1" : "0");
}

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
    if (importing_)
        session().setImporting(false);
}

void frmImport::closeWindow()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void frmImport::reject()
{
    if (cmdCancel->isEnabled() && !importing_)
        cmdCancel_Click();
}

void frmImport::closeEvent(QCloseEvent* e)
{
    if (importing_) {
        e->ignore();
        return;
    }
    SaveFormSettings(this);
    settings::SaveSetting("Settings", "LastImportedCardMember", txtArqCardMember->text());
    settings::SaveSetting("Settings", "LastImportedEmpresa", txtArqEmpresa->text());
    settings::SaveSetting("Settings", "LastImportedCentroCusto", txtArqCentroCusto->text());
    settings::SaveSetting("Settings", "LastImportedTransa", txtArqTransa->text());
    e->accept();
}

} // namespace qor
