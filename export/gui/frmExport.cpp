/*
 * Runs a four-step assistant that exports the selected statement to a folder chosen by the user.
 * showWindow keeps a single window alive, and Form_Load fixes the statement before the first step
 * or refuses to open. The second step collects the folder and the Office answers, whose handlers
 * switch Next on. mayEnter obtains the run that the export step needs; entering that step exports
 * at once and moves on to the result. The result label carries the outcome between the two: empty
 * means success, a text is the failure to show.
 */
#include "export/gui/frmExport.h"

#include "core/Globals.h"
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
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace qor::exporting {

namespace {

// Turns null by itself when the window is destroyed, so there is no pointer to reset on closing
// and showWindow can then build a new one.
QPointer<frmExport> gExport;

const QString kCaption = QStringLiteral("Assistente de Exportação de Arquivos");

QString failureText(const QString& error)
{
    return QStringLiteral("O Sorbela Davonia Vidariziz não pode continuar com a exportação do seu arquivo Vidariziz "
                          "porque o arquivo apresentou o seguinte problema: \r\n\r\n'") +
           error +
           QStringLiteral("'\r\n\r\nDica: Certifique-se de que você tem espaço em disco e que você tem direitos de "
                          "gravação na pasta de trabalho da aplicação");
}

} // namespace

// Null while no assistant is open, so callers have to test it.
frmExport* frmExport::instance()
{
    return gExport.data();
}

// Brings an open assistant to the front as it is: the selection passed in is then ignored, because
// the window keeps the one it was built with. Returns null when there is no statement to export.
frmExport* frmExport::showWindow(const ReportSelection& selection)
{
    if (gExport) {
        core::ActivateChild(gExport);
        return gExport;
    }
    auto* w = new frmExport(selection);
    w->addToHost();
    // Once in the host the wizard may sit inside a subwindow frame. That frame owns it, so
    // deleting the frame deletes both; without a frame the wizard is deleted directly.
    if (!w->Form_Load()) {
        // Nothing to export: the assistant closes without touching its stored folder.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            delete sub;
        else
            delete w;
        return nullptr;
    }
    // Shown in front with its frame, whatever child was active.
    core::ActivateChild(w);
    return w;
}

frmExport::frmExport(const ReportSelection& selection, QWidget* parent)
    : StepWizard({.name = "frmExport",
                  .caption = kCaption,
                  .finish = QStringLiteral("Fechar"),
                  .lastStepAlone = true,
                  .skipSetting = "ShowFirstScreenExp",
                  .picture = [](QWidget* p) -> core::WizardStepPicture* { return new ExportStepPicture(p); },
                  .stepWidth = 6315,
                  .buttonsLeft = 2475},
                 parent),
      selection_(selection)
{
    // Set already in the constructor because Form_Load lets events through. A second showWindow
    // arriving then finds this window and does not create another.
    gExport = this;

    // Panels: welcome, folder and options, export, result.
    lblDescription[0]->setGeometry(px(2160), px(60), px(3975), px(1995));
    lblDescription[1]->setGeometry(px(2160), px(120), px(3975), px(615));
    lblDescription[2]->setGeometry(px(2160), px(60), px(3975), px(2115));
    // The outcome may be a long failure text: the whole height of its panel.
    lblDescription[3]->setGeometry(px(2160), px(60), px(3975), px(4215));

    chkSkip->setGeometry(px(2160), px(2220), px(4035), px(255));

    QWidget* options = picStep[1];
    Frm = place(new QGroupBox(QStringLiteral("Sua máquina possui Microsoft Office"), options), "Frm", 2160, 780, 3975,
                1335);
    OptYes = place(new QRadioButton(QStringLiteral("Sim"), Frm), "OptYes", 240, 360, 1095, 255);
    Optno = place(new QRadioButton(QStringLiteral("Não"), Frm), "Optno", 240, 780, 1095, 255);
    // Radio buttons exclude each other among siblings of one parent. The languages sit in their
    // own box so that choosing one does not uncheck "Sim".
    frameIdioma = place(new QGroupBox(Frm), "frameIdioma", 1560, 240, 2235, 930);
    frameIdioma->setAccessibleName(QStringLiteral("Idioma do Microsoft Office"));
    optPortugues =
        place(new QRadioButton(QStringLiteral("Português"), frameIdioma), "optPortugues", 180, 180, 1875, 255);
    optIngles = place(new QRadioButton(QStringLiteral("Inglês"), frameIdioma), "optIngles", 180, 540, 1875, 255);
    // Two lines: the caption is wider than the panel in the fonts found here.
    lblZirqFileName = place(new QLabel(QStringLiteral("Arquivo de Dados: (Escolha a pasta para salvar)"), options),
                            "lblZirqFileName", 2160, 2280, 3975, 480);
    lblZirqFileName->setWordWrap(true);
    lblZirqFileName->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    txtZirqFileName = place(new QLineEdit(options), "txtZirqFileName", 2160, 2820, 3495, 315);
    // The path comes only from the stored setting or the folder dialog, which both give it with a
    // closing slash or leave it empty.
    txtZirqFileName->setReadOnly(true);
    txtZirqFileName->setAccessibleName(QStringLiteral("Arquivo de Dados"));
    cmdZirqFileName = place(new QPushButton(QStringLiteral("..."), options), "cmdZirqFileName", 5700, 2820, 315, 315);
    // In a dialog a focused auto-default button reacts to Enter, which keyPressEvent keeps for
    // Next.
    cmdZirqFileName->setAutoDefault(false);
    cmdZirqFileName->setAccessibleName(QStringLiteral("Escolher pasta de destino"));

    QWidget* work = picStep[2];
    lblDescrImport = place(new QLabel(QStringLiteral("Resumo do que está sendo feito..."), work), "lblDescrImport",
                           2160, 2580, 3855, 255);
    prgImport = place(new QProgressBar(work), "prgImport", 2160, 2880, 3855, 255);
    prgImport->setValue(0);
    anmImport = place(new ExportAnimation(work), "anmImport", 2100, 3300, 3915, 945);

    addButtons();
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

frmExport::~frmExport() = default; // a run's wait pointer goes with the wizard

// Prepares the window before the first step is shown and returns false when no statement is
// selected; showWindow then destroys the window.
bool frmExport::Form_Load()
{
    showLanguages(false);
    setWindowTitle(kCaption);
    // Sized before its stored place is read: a window of fixed size never takes a stored or
    // inherited maximised state.
    fixSize(6670, 4860, true);
    core::LoadFormSettings(this);

    // The statement and its history row text are taken once: a row selected later in the history
    // window changes nothing, since the report window's filters belong to this statement.
    statement_ = core::gstrArquivoSelecionado();
    if (statement_.trimmed().isEmpty()) {
        NoStatementSelected();
        return false;
    }
    rowText_ = history::StatementDueText(statement_);

    const QString last = settings::GetSetting("Settings", "LastExportedZirqFile", {});
    // Keeps everything up to and including the last slash: "C:/dados/x.txt" gives "C:/dados/", and
    // a value that already ends in a slash comes back whole. Without a slash the box stays empty.
    const qsizetype slash = last.lastIndexOf(QLatin1Char('/'));
    txtZirqFileName->setText(slash < 0 ? QString() : last.left(slash + 1));

    lblDescription[0]->setText(
        shown("Bem-vindo ao Assistente de Exportação de Dados do Sorbela Vidariziz. \r\n\r\nEste assistente irá "
              "ajudá-lo a exportar informações para o padrão texto que é reconhecido por uma planilha ou um banco de "
              "dados. "));
    lblDescription[1]->setText(QStringLiteral("Informe a pasta na qual será gravado o arquivo."));
    lblDescription[2]->setText(
        shown("Aguarde, o arquivo está sendo exportado.\r\n\r\nAviso: Dependendo do volume de dados e da velocidade "
              "do seu microcomputador, isto pode levar alguns minutos..."));
    // All panels are hidden first so that goToStep starts with none showing.
    for (QWidget* panel : picStep)
        panel->hide();
    ui::DoEvents();

    goToStep(0);
    return true;
}

// The buttons are switched together with their frame: a child hidden explicitly in Qt does not
// reappear when only its parent is shown.
void frmExport::showLanguages(bool shown)
{
    frameIdioma->setVisible(shown);
    optPortugues->setVisible(shown);
    optIngles->setVisible(shown);
}

// Does the work of the step being entered. The export step has no waiting state: the export runs
// inside this call, which then goes straight to the result.
void frmExport::enterStep(int etapa)
{
    if (etapa == 1) {
        // The special export asks nothing about Office, so Next is ready at once and the question
        // is hidden. Otherwise Next waits for the folder and answer handlers.
        cmdNext->setEnabled(selection_.gblnExportaEspecial);
        if (selection_.gblnExportaEspecial)
            Frm->hide();
    } else if (etapa == 2) {
        ExecutaExportacao();
        goToStep(3);
    } else if (etapa == 3 && lblDescription[3]->text().isEmpty()) {
        // Reached only with an empty label, so a failure text written by ExecutaExportacao is not
        // replaced by the success message.
        lblDescription[3]->setText(shown("A exportação de dados foi realizada com sucesso!\r\n"));
        repaint();
    }
}

// Only the export step can be refused, when no run is granted. The run is kept in the member, not
// in a local, because it has to last until ExecutaExportacao releases it.
bool frmExport::mayEnter(int etapa)
{
    if (etapa == 2) {
        run_ = core::StartRun();
        return bool(run_);
    }
    return true;
}

AssistantRequest frmExport::request() const
{
    AssistantRequest r;
    r.selection = selection_;
    r.statement = statement_;
    r.rowText = rowText_;
    r.folder = txtZirqFileName->text();
    r.office = OptYes->isChecked();
    // The language counts only with Office: after "Sim" and "Inglês", a change to "Não" hides the
    // choice but leaves it checked, and english still becomes false.
    r.english = r.office && optIngles->isChecked();
    return r;
}

// Carries out the export on the calling thread and leaves its outcome in the last panel's label.
// The running mark is set first because the progress callback lets events through, and
// keyPressEvent uses it to keep Enter from pressing Next meanwhile.
void frmExport::ExecutaExportacao()
{
    setRunning(true);
    anmImport->start();
    lblDescrImport->setText(QStringLiteral("Lendo dados do arquivo..."));
    // repaint draws at once; an ordinary update would wait for the event loop, which is not
    // turning here.
    lblDescrImport->repaint();
    lblDescrImport->setText(QStringLiteral("Exportando dados em arquivo de trabalho..."));
    lblDescrImport->repaint();

    AssistantRequest r = request();
    // The bar moves with each whole percentage; the window breathes then, never per row.
    r.progress = [this](qint64 value, qint64 maximum) {
        // The bar counts in int, so larger totals are cut to INT_MAX and not scaled. With a
        // maximum of 3,000,000,000, a value of 2,500,000,000 is cut to the same limit and the bar
        // already looks full.
        const int max = int(std::min<qint64>(maximum, INT_MAX));
        // The range is set only when it changes, so it is not set again at every step.
        if (prgImport->maximum() != max || prgImport->minimum() != 0)
            prgImport->setRange(0, max);
        prgImport->setValue(int(std::min<qint64>(value, max)));
        ui::DoEvents();
    };
    // Both functions return the failure text, with an empty string for success.
    const QString error = selection_.gblnExportaEspecial ? SaveDataEspecialExport(r) : SaveData(r);

    anmImport->stop();
    if (!error.isEmpty())
        lblDescription[3]->setText(shown(failureText(error)));
    else
        lblDescription[3]->clear();
    // The run is released last, after the outcome is stored and the window no longer counts as
    // running.
    setRunning(false);
    run_.reset();
}

// Takes the chosen folder with a closing slash, which Form_Load relies on when it cuts the stored
// path. Next comes on if either Office answer has been given; a language is not asked for here.
void frmExport::cmdZirqFileName_Click()
{
    const QString folder = ui::EscolhePasta(this);
    // A cancelled dialog leaves the box and Next as they were.
    if (folder.isEmpty())
        return;
    txtZirqFileName->setText(paths::withSlash(folder));
    if (!txtZirqFileName->text().isEmpty() && (OptYes->isChecked() || Optno->isChecked()))
        cmdNext->setEnabled(true);
}

// Runs on both changes of "Sim", so it reads the button to decide whether the languages show. It
// leaves Next alone; choosing a language is what switches that on.
void frmExport::OptYes_Click()
{
    showLanguages(OptYes->isChecked());
}

// "Não" needs no further answer, so with a folder present it is enough for Next.
void frmExport::Optno_Click()
{
    if (!txtZirqFileName->text().isEmpty())
        cmdNext->setEnabled(true);
    if (Optno->isChecked())
        showLanguages(false);
}

// With the folder known, either language completes the answers for this step.
void frmExport::optLanguage_Click()
{
    if (!txtZirqFileName->text().isEmpty())
        cmdNext->setEnabled(true);
}

void frmExport::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // The keypad's Enter carries a modifier of its own, which is masked out so that both Enter
    // keys work; Shift+Enter or Ctrl+Enter goes on to QDialog.
    if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!cmdNext->isHidden() && cmdNext->isEnabled() && !running())
            cmdNext->click();
        // Accepted even when Next cannot be pressed, so that QDialog does not hand the key to a
        // default button.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Stores the box as it stands, empty included, for Form_Load to offer at the next opening.
void frmExport::storeOnClose()
{
    settings::SaveSetting("Settings", "LastExportedZirqFile", txtZirqFileName->text());
}

} // namespace qor::exporting
