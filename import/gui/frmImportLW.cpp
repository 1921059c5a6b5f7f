#include "import/gui/frmImportLW.h"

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
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace qor {

namespace {

QPointer<frmImportLW> gImportLW;

const QString kCaption = QStringLiteral("Assistente de Importação de Arquivos");
const QString kProximo = QStringLiteral("Próximo >");
const QString kConcluir = QStringLiteral("Concluir");

int px(int twips)
{
    return twips / 15;
}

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

// "ShowFirstScreen" reads as the number 1.
bool skipWelcome()
{
    bool ok = false;
    const double v = settings::GetSetting("Settings", "ShowFirstScreen", "0").trimmed().toDouble(&ok);
    return ok && v == 1;
}

void readConfiguration()
{
    try {
        LeConfiguracao();
    } catch (const std::exception& e) {
        ui::MsgBox(FormatFailure(e, FailureLayout::TextNumber));
    }
}

} // namespace

// The import step as the batch drives it.
class LwWizardView : public LwImportView {
public:
    explicit LwWizardView(frmImportLW& w) : w_(w) {}
    void setArquivo(const QString& text) override { w_.lblArquivo->setText(text); }
    void setDescricao(const QString& text) override
    {
        w_.lblDescrImport->setText(text);
        w_.lblDescrImport->repaint();
    }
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
    void showList(const QStringList& names) override { w_.CarregarLista(names); }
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
    frmImportLW& w_;
};

frmImportLW* frmImportLW::instance()
{
    return gImportLW.data();
}

frmImportLW* frmImportLW::showWindow()
{
    if (gImportLW) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(gImportLW->parentWidget()))
            sub->mdiArea()->setActiveSubWindow(sub);
        gImportLW->activateWindow();
        return gImportLW;
    }
    auto* w = new frmImportLW;
    if (Host* host = CurrentHost())
        host->addChild(w, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint);
    w->Form_Load();
    w->show();
    return w;
}

frmImportLW::frmImportLW(QWidget* parent) : QDialog(parent)
{
    gImportLW = this;
    setObjectName(QStringLiteral("frmImportLW"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    for (int i = 0; i < 4; ++i) {
        picStep[i] = new QWidget(this);
        picStep[i]->setObjectName(QStringLiteral("picStep(%1)").arg(i));
        picStep[i]->setAutoFillBackground(true);
        picStep[i]->setBackgroundRole(QPalette::Button);
        picStep[i]->setGeometry(px(60), px(60), px(6555), px(4335));
        picStep[i]->hide();

        picInternal[i] = new ImportStepPicture(picStep[i]);
        picInternal[i]->setObjectName(QStringLiteral("picInternal(%1)").arg(i));
        picInternal[i]->setGeometry(px(120), px(60), px(1875), px(4155));

        lblDescription[i] = new QLabel(picStep[i]);
        lblDescription[i]->setObjectName(QStringLiteral("lblDescription(%1)").arg(i));
        lblDescription[i]->setWordWrap(true);
        lblDescription[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lblDescription[i]->setGeometry(px(2100), px(60), px(4335), px(1995));
    }
    lblDescription[1]->setGeometry(px(2100), px(60), px(4335), px(495));
    // The outcome may be a long failure text: the whole height of its panel.
    lblDescription[3]->setGeometry(px(2100), px(60), px(4335), px(4215));

    chkSkip = new QCheckBox(QStringLiteral("Não mostrar mais esta tela na próxima vez"), picStep[0]);
    chkSkip->setObjectName(QStringLiteral("chkSkip"));
    chkSkip->setGeometry(px(2100), px(2220), px(4335), px(255));

    fraFrame = new QGroupBox(QStringLiteral("  Lista de importação  "), picStep[1]);
    fraFrame->setObjectName(QStringLiteral("fraFrame"));
    fraFrame->setGeometry(px(2100), px(600), px(4335), px(3615));
    lblAProcessar =
        label(fraFrame, "lblAProcessar", QStringLiteral("Os arquivos abaixo serão importados:"), 120, 300, 4095, 255);
    lstArquivosAImportar = new QListWidget(fraFrame);
    lstArquivosAImportar->setObjectName(QStringLiteral("lstArquivosAImportar"));
    lstArquivosAImportar->setGeometry(px(120), px(600), px(4095), px(2535));
    lblTotalArquivos = label(fraFrame, "lblTotalArquivos", QString(), 120, 3240, 600, 255);
    lblTotalArquivos->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2 = label(fraFrame, "Label2", QStringLiteral("Arquivo(s)"), 780, 3240, 1500, 255);

    QWidget* import = picStep[2];
    lblArquivo = label(import, "lblArquivo", QStringLiteral("Arquivo:"), 2160, 2280, 4215, 255);
    lblDescrImport =
        label(import, "lblDescrImport", QStringLiteral("Resumo do que está sendo feito..."), 2160, 2580, 4215, 255);
    prgImport = new QProgressBar(import);
    prgImport->setObjectName(QStringLiteral("prgImport"));
    prgImport->setGeometry(px(2160), px(2880), px(4215), px(255));
    prgImport->setValue(0);
    anmImport = new ImportAnimation(import);
    anmImport->setObjectName(QStringLiteral("anmImport"));
    anmImport->setGeometry(px(2100), px(3300), px(4275), px(945));

    cmdPrevious = button(this, "cmdPrevious", QStringLiteral("< Voltar"), 2595, 4500, 1230, 315);
    cmdPrevious->setToolTip(QStringLiteral("Voltar p/ a etapa anterior"));
    cmdNext = button(this, "cmdNext", kProximo, 3840, 4500, 1170, 315);
    cmdNext->setToolTip(QStringLiteral("Próxima etapa"));
    cmdNext->setDefault(true);
    cmdNext->setAutoDefault(true);
    cmdCancel = button(this, "cmdCancel", QStringLiteral("Cancelar"), 5160, 4500, 1230, 315);
    cmdCancel->setToolTip(QStringLiteral("Fechar"));
    cmdPrevious->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);

    tmrEDI = new QTimer(this);
    tmrEDI->setObjectName(QStringLiteral("tmrEDI"));
    tmrEDI->setInterval(3000);
    connect(tmrEDI, &QTimer::timeout, tmrEDI, &QTimer::stop);
    tmrEDI->start();

    connect(cmdNext, &QPushButton::clicked, this, &frmImportLW::cmdNext_Click);
    connect(cmdPrevious, &QPushButton::clicked, this, &frmImportLW::cmdPrevious_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmImportLW::cmdCancel_Click);
    connect(chkSkip, &QCheckBox::clicked, this, &frmImportLW::chkSkip_Click);
}

void frmImportLW::Form_Load()
{
    setWindowTitle(kCaption);
    LoadFormSettings(this);
    // Of the placement stored for the user only the position applies: the size is fixed.
    setFixedSize(px(6675), px(4905));
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->adjustSize();

    lblDescription[0]->setText(
        shown("Bem-vindo ao Assistente de Importação de Arquivos do Sorbela – Vidariziz\r\n\r\nEste assistente irá "
              "ajudá-lo a importar os arquivos eletrônicos de sua Conta de cartão Vidariziz de forma rápida e "
              "fácil.\r\n\r\nPara iniciar a importação do arquivo, clique em 'Próximo'."));
    lblDescription[1]->setText(shown("Arquivos eletrônicos que serão importados. "));
    lblDescription[2]->setText(shown(
        "O Sorbela – Vidariziz está importando os arquivos que você selecionou. \r\n\r\nAguarde... \r\n\r\nAviso: "
        "O tamanho do arquivo e a velocidade do seu computador influenciam no tempo de processamento desta "
        "operação."));
    for (QWidget* p : picStep) {
        p->hide();
        p->move(px(60), px(60));
        ui::DoEvents();
    }
    EtapaAtual = 0;
    MostraEtapa(0);
}

void frmImportLW::MostraEtapa(int etapa)
{
    for (int i = 0; i < 4; ++i)
        picStep[i]->setVisible(i == etapa);
    picStep[etapa]->raise();
    if (etapa <= 1) {
        cmdPrevious->setEnabled(false);
        cmdNext->setText(kProximo);
        cmdCancel->setEnabled(true);
        if (etapa == 0 && skipWelcome()) {
            cmdNext_Click();
            return;
        }
    } else if (etapa == 3) {
        cmdNext->setText(kConcluir);
        cmdCancel->setEnabled(false);
        cmdPrevious->setEnabled(true);
    } else {
        cmdPrevious->setEnabled(true);
        cmdNext->setText(kProximo);
        cmdCancel->setEnabled(true);
    }
    setWindowTitle(kCaption);
    switch (etapa) {
    case 1: {
        readConfiguration();
        const QStringList names = ListaArquivosLW(gstrReceivedDirectory);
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
        readConfiguration();
        ImportaArquivosLW();
        if (result_.refused) {
            EtapaAtual = 1;
            MostraEtapa(1);
            break;
        }
        EtapaAtual = 3;
        MostraEtapa(3);
        break;
    case 3:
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
    QApplication::setOverrideCursor(Qt::WaitCursor);
    lstArquivosAImportar->clear();
    lstArquivosAImportar->addItem(QStringLiteral("Aguarde ordenação dos arquivos..."));
    ui::DoEvents();
    lstArquivosAImportar->clear();
    lstArquivosAImportar->addItems(names);
    lblTotalArquivos->setText(QString::number(names.size()));
    QApplication::restoreOverrideCursor();
}

void frmImportLW::ImportaArquivosLW()
{
    LwWizardView view(*this);
    result_ = qor::ImportaArquivosLW(&view);
    lblDescription[3]->setText(shown(result_.descricao));
}

void frmImportLW::cmdNext_Click()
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

void frmImportLW::cmdPrevious_Click()
{
    if (EtapaAtual >= 2)
        EtapaAtual = 1;
    MostraEtapa(EtapaAtual);
}

void frmImportLW::cmdCancel_Click()
{
    ui::DoEvents();
    closeWindow();
}

void frmImportLW::chkSkip_Click()
{
    settings::SaveSetting("Settings", "ShowFirstScreen", chkSkip->isChecked() ? "1" : "0");
}

frmImportLW::~frmImportLW()
{
    if (importing_)
        session().setImporting(false);
}

void frmImportLW::closeWindow()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void frmImportLW::reject()
{
    if (cmdCancel->isEnabled() && !importing_)
        cmdCancel_Click();
}

void frmImportLW::closeEvent(QCloseEvent* e)
{
    if (importing_) {
        e->ignore();
        return;
    }
    SaveFormSettings(this);
    e->accept();
}

} // namespace qor
