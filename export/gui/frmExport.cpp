#include "export/gui/frmExport.h"

#include "core/Globals.h"
#include "core/ReportQueries.h"
#include "core/gui/HistoryRows.h"
#include "core/gui/Host.h"
#include "core/gui/WindowPlacement.h"
#include "export/CardStatements.h"
#include "export/DelimitedExport.h"
#include "export/gui/ExportAssistantArt.h"
#include "history/HistoryList.h"
#include "platform/paths/Paths.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace qor::exporting {

namespace {

QPointer<frmExport> gExport;

const QString kCaption = QStringLiteral("Assistente de Exportação de Arquivos");
const QString kProximo = QStringLiteral("Próximo >");
const QString kFechar = QStringLiteral("Fechar");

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

template <class W> W* place(W* w, const char* name, int left, int top, int width, int height)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(px(left), px(top), px(width), px(height));
    return w;
}

// "ShowFirstScreenExp" reads as the number 1.
bool skipWelcome()
{
    bool ok = false;
    const double v = settings::GetSetting("Settings", "ShowFirstScreenExp", "0").trimmed().toDouble(&ok);
    return ok && v == 1;
}

QString failureText(const QString& error)
{
    return QStringLiteral("O Sorbela Davonia Vidariziz não pode continuar com a exportação do seu arquivo Vidariziz "
                          "porque o arquivo apresentou o seguinte problema: \r\n\r\n'") +
           error +
           QStringLiteral("'\r\n\r\nDica: Certifique-se de que você tem espaço em disco e que você tem direitos de "
                          "gravação na pasta de trabalho da aplicação");
}

} // namespace

frmExport* frmExport::instance()
{
    return gExport.data();
}

frmExport* frmExport::showWindow(const ReportTypes& ticked)
{
    if (gExport) {
        ActivateChild(gExport);
        return gExport;
    }
    auto* w = new frmExport(ticked);
    if (Host* host = CurrentHost())
        host->addChild(w, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint);
    if (!w->Form_Load()) {
        // Nothing to export: the assistant closes without touching its stored folder.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            delete sub;
        else
            delete w;
        return nullptr;
    }
    w->show();
    return w;
}

frmExport::frmExport(const ReportTypes& ticked, QWidget* parent) : QDialog(parent), ticked_(ticked)
{
    gExport = this;
    setObjectName(QStringLiteral("frmExport"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    // Panels: welcome, folder and options, export, result.
    for (int i = 0; i < 4; ++i) {
        picStep[i] = new QWidget(this);
        picStep[i]->setObjectName(QStringLiteral("picStep(%1)").arg(i));
        picStep[i]->setAutoFillBackground(true);
        picStep[i]->setBackgroundRole(QPalette::Button);
        picStep[i]->setGeometry(px(60), px(60), px(6315), px(4335));
        picStep[i]->hide();

        picInternal[i] = new ExportStepPicture(picStep[i]);
        picInternal[i]->setObjectName(QStringLiteral("picInternal(%1)").arg(i));
        picInternal[i]->setGeometry(px(120), px(60), px(1875), px(4155));

        lblDescription[i] = new QLabel(picStep[i]);
        lblDescription[i]->setObjectName(QStringLiteral("lblDescription(%1)").arg(i));
        lblDescription[i]->setWordWrap(true);
        lblDescription[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    lblDescription[0]->setGeometry(px(2160), px(60), px(3975), px(1995));
    lblDescription[1]->setGeometry(px(2160), px(120), px(3975), px(615));
    lblDescription[2]->setGeometry(px(2160), px(60), px(3975), px(2115));
    // The outcome may be a long failure text: the whole height of its panel.
    lblDescription[3]->setGeometry(px(2160), px(60), px(3975), px(4215));

    chkSkip = place(new QCheckBox(QStringLiteral("Não mostrar mais esta tela na próxima vez"), picStep[0]), "chkSkip",
                    2160, 2220, 4035, 255);

    QWidget* options = picStep[1];
    Frm = place(new QGroupBox(QStringLiteral("Sua máquina possui Microsoft Office"), options), "Frm", 2160, 780, 3975,
                1335);
    OptYes = place(new QRadioButton(QStringLiteral("Sim"), Frm), "OptYes", 240, 360, 1095, 255);
    Optno = place(new QRadioButton(QStringLiteral("Não"), Frm), "Optno", 240, 780, 1095, 255);
    frameIdioma = place(new QGroupBox(Frm), "frameIdioma", 1560, 240, 2235, 930);
    optPortugues =
        place(new QRadioButton(QStringLiteral("Português"), frameIdioma), "optPortugues", 180, 180, 1875, 255);
    optIngles = place(new QRadioButton(QStringLiteral("Inglês"), frameIdioma), "optIngles", 180, 540, 1875, 255);
    // Two lines: the caption is wider than the panel in the fonts found here.
    lblZirqFileName = place(new QLabel(QStringLiteral("Arquivo de Dados: (Escolha a pasta para salvar)"), options),
                            "lblZirqFileName", 2160, 2280, 3975, 480);
    lblZirqFileName->setWordWrap(true);
    lblZirqFileName->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    txtZirqFileName = place(new QLineEdit(options), "txtZirqFileName", 2160, 2820, 3495, 315);
    txtZirqFileName->setReadOnly(true);
    cmdZirqFileName = place(new QPushButton(QStringLiteral("..."), options), "cmdZirqFileName", 5700, 2820, 315, 315);
    cmdZirqFileName->setAutoDefault(false);

    QWidget* work = picStep[2];
    lblDescrImport = place(new QLabel(QStringLiteral("Resumo do que está sendo feito..."), work), "lblDescrImport",
                           2160, 2580, 3855, 255);
    prgImport = place(new QProgressBar(work), "prgImport", 2160, 2880, 3855, 255);
    prgImport->setValue(0);
    anmImport = place(new ExportAnimation(work), "anmImport", 2100, 3300, 3915, 945);

    cmdPrevious = place(new QPushButton(QStringLiteral("< Voltar"), this), "cmdPrevious", 2475, 4500, 1230, 315);
    cmdPrevious->setToolTip(QStringLiteral("Voltar p/ a etapa anterior"));
    cmdNext = place(new QPushButton(kProximo, this), "cmdNext", 3720, 4500, 1170, 315);
    cmdNext->setToolTip(QStringLiteral("Próxima etapa"));
    cmdNext->setDefault(true);
    cmdNext->setAutoDefault(true);
    cmdCancel = place(new QPushButton(QStringLiteral("Cancelar"), this), "cmdCancel", 5040, 4500, 1230, 315);
    cmdCancel->setToolTip(QStringLiteral("Fechar"));
    cmdPrevious->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);

    tmrEDI = new QTimer(this);
    tmrEDI->setObjectName(QStringLiteral("tmrEDI"));
    tmrEDI->setInterval(3000);
    connect(tmrEDI, &QTimer::timeout, tmrEDI, &QTimer::stop);
    tmrEDI->start();

    connect(cmdNext, &QPushButton::clicked, this, &frmExport::cmdNext_Click);
    connect(cmdPrevious, &QPushButton::clicked, this, &frmExport::cmdPrevious_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmExport::cmdCancel_Click);
    connect(chkSkip, &QCheckBox::clicked, this, &frmExport::chkSkip_Click);
    connect(cmdZirqFileName, &QPushButton::clicked, this, &frmExport::cmdZirqFileName_Click);
    // Option handlers run when code chooses an option too; "Sim" also hides the languages when
    // it is left.
    connect(OptYes, &QRadioButton::toggled, this, &frmExport::OptYes_Click);
    connect(Optno, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Optno_Click();
    });
    for (QRadioButton* o : {optPortugues, optIngles})
        connect(o, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                optLanguage_Click();
        });
    // The folder, at the end of the path, is what the user looks for.
    connect(txtZirqFileName, &QLineEdit::textChanged, txtZirqFileName, [this](const QString& text) {
        txtZirqFileName->setCursorPosition(int(text.size()));
        txtZirqFileName->setToolTip(text);
    });
}

frmExport::~frmExport()
{
    if (exporting_)
        QApplication::restoreOverrideCursor();
}

bool frmExport::Form_Load()
{
    showLanguages(false);
    setWindowTitle(kCaption);
    LoadFormSettings(this);

    // The statement and its history row text are taken once: a row selected later in the history
    // window changes nothing, since the report window's filters belong to this statement.
    statement_ = gstrArquivoSelecionado();
    if (statement_.trimmed().isEmpty()) {
        NoStatementSelected();
        return false;
    }
    rowText_ = history::StatementDueText(statement_);

    const QString last = settings::GetSetting("Settings", "LastExportedZirqFile", {});
    const qsizetype slash = last.lastIndexOf(QLatin1Char('/'));
    txtZirqFileName->setText(slash < 0 ? QString() : last.left(slash + 1));

    // A fixed size: of the placement stored for the user only the position applies.
    setFixedSize(px(6670), px(4860));
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->adjustSize();
        CenterForm(this);
        // A main window not laid out yet has no room to centre in.
        sub->move(std::max(0, sub->x()), std::max(0, sub->y()));
    } else {
        CenterForm(this);
    }

    lblDescription[0]->setText(
        shown("Bem-vindo ao Assistente de Exportação de Dados do Sorbela Vidariziz. \r\n\r\nEste assistente irá "
              "ajudá-lo a exportar informações para o padrão texto que é reconhecido por uma planilha ou um banco de "
              "dados. "));
    lblDescription[1]->setText(QStringLiteral("Informe a pasta na qual será gravado o arquivo."));
    lblDescription[2]->setText(
        shown("Aguarde, o arquivo está sendo exportado.\r\n\r\nAviso: Dependendo do volume de dados e da velocidade "
              "do seu microcomputador, isto pode levar alguns minutos..."));
    for (QWidget* panel : picStep)
        panel->hide();
    ui::DoEvents();

    mintEtapaAtual = 0;
    MostraEtapa(0);
    return true;
}

void frmExport::showLanguages(bool shown)
{
    frameIdioma->setVisible(shown);
    optPortugues->setVisible(shown);
    optIngles->setVisible(shown);
}

void frmExport::MostraEtapa(int etapa)
{
    for (int i = 0; i < 4; ++i)
        picStep[i]->setVisible(i == etapa);
    switch (etapa) {
    case 0:
        cmdPrevious->setEnabled(false);
        cmdNext->setText(kProximo);
        cmdCancel->setEnabled(true);
        if (skipWelcome()) {
            cmdNext_Click();
            return;
        }
        break;
    case 1:
        cmdPrevious->setEnabled(false);
        cmdNext->setText(kProximo);
        cmdNext->setEnabled(gblnExportaEspecial);
        cmdCancel->setEnabled(true);
        if (gblnExportaEspecial)
            Frm->hide();
        break;
    case 2:
        cmdPrevious->setEnabled(true);
        cmdNext->setText(kProximo);
        cmdCancel->setEnabled(true);
        break;
    default:
        cmdPrevious->hide();
        cmdNext->setText(kFechar);
        cmdCancel->hide();
        break;
    }
    setWindowTitle(kCaption);
    if (etapa == 2) {
        ExecutaExportacao();
        mintEtapaAtual = 3;
        MostraEtapa(3);
    } else if (etapa == 3 && lblDescription[3]->text().isEmpty()) {
        lblDescription[3]->setText(shown("A exportação de dados foi realizada com sucesso!\r\n"));
        repaint();
    }
}

AssistantRequest frmExport::request() const
{
    AssistantRequest r;
    r.ticked = ticked_;
    r.statement = statement_;
    r.rowText = rowText_;
    r.folder = txtZirqFileName->text();
    r.office = OptYes->isChecked();
    r.english = r.office && optIngles->isChecked();
    return r;
}

void frmExport::ExecutaExportacao()
{
    cmdNext->setEnabled(false);
    cmdPrevious->setEnabled(false);
    cmdCancel->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    exporting_ = true;
    anmImport->start();
    lblDescrImport->setText(QStringLiteral("Lendo dados do arquivo..."));
    lblDescrImport->repaint();
    lblDescrImport->setText(QStringLiteral("Exportando dados em arquivo de trabalho..."));
    lblDescrImport->repaint();

    AssistantRequest r = request();
    // The bar moves with each whole percentage; the window breathes then, never per row.
    r.progress = [this](qint64 value, qint64 maximum) {
        const int max = int(std::min<qint64>(maximum, INT_MAX));
        if (prgImport->maximum() != max || prgImport->minimum() != 0)
            prgImport->setRange(0, max);
        prgImport->setValue(int(std::min<qint64>(value, max)));
        ui::DoEvents();
    };
    const QString error = gblnExportaEspecial ? SaveDataEspecialExport(r) : SaveData(r);

    anmImport->stop();
    if (!error.isEmpty())
        lblDescription[3]->setText(shown(failureText(error)));
    else
        lblDescription[3]->clear();
    cmdNext->setEnabled(true);
    cmdPrevious->setEnabled(true);
    cmdCancel->setEnabled(true);
    exporting_ = false;
    run_.reset();
    QApplication::restoreOverrideCursor();
}

void frmExport::cmdNext_Click()
{
    if (cmdNext->text() == kFechar) {
        closeWindow();
        return;
    }
    if (mintEtapaAtual < 3) {
        // The export step holds the program's run: another run refuses it and the step stays.
        if (mintEtapaAtual + 1 == 2) {
            run_ = StartRun();
            if (!run_)
                return;
        }
        ++mintEtapaAtual;
    }
    MostraEtapa(mintEtapaAtual);
}

void frmExport::cmdPrevious_Click()
{
    if (mintEtapaAtual == 2 || mintEtapaAtual == 3)
        mintEtapaAtual = 1;
    MostraEtapa(mintEtapaAtual);
}

void frmExport::cmdCancel_Click()
{
    ui::DoEvents();
    closeWindow();
}

void frmExport::chkSkip_Click()
{
    settings::SaveSetting("Settings", "ShowFirstScreenExp", chkSkip->isChecked() ? "1" : "0");
}

void frmExport::cmdZirqFileName_Click()
{
    const QString folder = EscolhePasta(this);
    // A cancelled dialog leaves the box and Next as they were.
    if (folder.isEmpty())
        return;
    txtZirqFileName->setText(paths::withSlash(folder));
    if (!txtZirqFileName->text().isEmpty() && (OptYes->isChecked() || Optno->isChecked()))
        cmdNext->setEnabled(true);
}

void frmExport::OptYes_Click()
{
    showLanguages(OptYes->isChecked());
}

void frmExport::Optno_Click()
{
    if (!txtZirqFileName->text().isEmpty())
        cmdNext->setEnabled(true);
    if (Optno->isChecked())
        showLanguages(false);
}

void frmExport::optLanguage_Click()
{
    if (!txtZirqFileName->text().isEmpty())
        cmdNext->setEnabled(true);
}

void frmExport::closeWindow()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void frmExport::reject()
{
    if (!cmdCancel->isHidden() && cmdCancel->isEnabled() && !exporting_)
        cmdCancel_Click();
}

void frmExport::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!cmdNext->isHidden() && cmdNext->isEnabled() && !exporting_)
            cmdNext->click();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmExport::closeEvent(QCloseEvent* e)
{
    if (exporting_) {
        e->ignore();
        return;
    }
    SaveFormSettings(this);
    settings::SaveSetting("Settings", "LastExportedZirqFile", txtZirqFileName->text());
    e->accept();
}

} // namespace qor::exporting
