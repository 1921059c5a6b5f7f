/*
 * Drives the export assistant through its real window, clicking buttons and reading labels,
 * enabled states, saved settings and written files. Each test opens a window with a fixture
 * selection, moves from the welcome page (step 0) to the options (step 1), and some go on through
 * the export to the result page (step 3). Dialog answers are queued before the click that asks for
 * them, and message boxes are recorded instead of waited on. The fixture, the settings and the
 * single window instance are shared state, so every window is closed or deleted before the next
 * one starts.
 */
#include "export/gui/frmExport.h"
#include "core/ReportQueries.h"
#include "core/Router.h"
#include "core/Session.h"
#include "export/gui/ExportAssistantArt.h"
#include "export/gui/ExportAssistantWindows.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"
#include "tests/export/AssistantFixture.h"
#include "tests/support/gui/AreaHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace qor;
using namespace qor::exporting;

namespace {

// Expected texts are spelled with CRLF line ends but compared with LF ones, so a text typed as
// "a\r\nb" is checked as "a\nb". kSuccess holds LF already and needs no conversion.
QString shown(const QString& text)
{
    return QString(text).replace("\r\n", "\n");
}

const QString kSuccess = "A exportação de dados foi realizada com sucesso!\n";
// Wraps the error in the fixed frame of the result page, so a test states just the part that
// differs, such as "Não há dados para EXPORTAR.". The error is joined in before the conversion, so
// CRLF inside it is converted too.
QString failure(const QString& error)
{
    return shown("O Sorbela Davonia Vidariziz não pode continuar com a exportação do seu arquivo Vidariziz porque o "
                 "arquivo apresentou o seguinte problema: \r\n\r\n'" +
                 error +
                 "'\r\n\r\nDica: Certifique-se de que você tem espaço em disco e que você tem direitos de gravação "
                 "na pasta de trabalho da aplicação");
}

class frmExportTest : public test::AssistantTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the settings are written into the environment it
        // prepares. "0" makes the welcome page appear and the deleted key leaves the folder box
        // empty, so a test that wants another start must change these before it calls open().
        test::AssistantTest::SetUp();
        settings::SaveSetting("Settings", "ShowFirstScreenExp", "0");
        settings::DeleteSetting("Settings", "LastExportedZirqFile");
    }
    void TearDown() override
    {
        // A failed assertion can leave the window open. It has to go before the base fixture is
        // taken down, and before the next test, which would otherwise be handed this same
        // instance.
        if (frmExport* w = frmExport::instance())
            delete w;
        flush();
        test::AssistantTest::TearDown();
    }

    static void flush()
    {
        // Deferred deletes are sent explicitly because processEvents() does not run them when no
        // event loop is active. Without this, instance() could still return a window that has been
        // closed but not yet destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Returns the index of the one page that is showing, -1 when none is, and 99 when two or more
    // are. With pages 1 and 2 both showing, visible becomes 1 and then 99, so a check against a
    // real step fails on overlapping pages as well. isHidden() reads the page's own flag and does
    // not depend on the window being on screen.
    static int step(const frmExport* w)
    {
        int visible = -1;
        for (int i = 0; i < 4; ++i)
            if (!w->picStep[i]->isHidden())
                visible = visible == -1 ? i : 99;
        return visible;
    }

    // The default argument ticks no report, which is enough for tests that never export. The null
    // check is non-fatal because a fatal gtest assertion cannot be used in a function that returns
    // a value. A test that expects no window calls showWindow() directly instead.
    static frmExport* open(const ReportTypes& ticked = {})
    {
        frmExport* w = frmExport::showWindow(fx->selectionFor(ticked));
        EXPECT_NE(w, nullptr);
        return w;
    }

    // Screenshots of the steps when QOR_EXPORT_SHOTS names a folder.
    static void shot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QOR_EXPORT_SHOTS");
        if (!dir.isEmpty())
            w->grab().save(dir + "/assistant-" + name + ".png");
    }
};

} // namespace

TEST_F(frmExportTest, WelcomeStepAndItsSkipSetting)
{
    frmExport* w = open();
    EXPECT_EQ(w->windowTitle(), "Assistente de Exportação de Arquivos");
    EXPECT_EQ(step(w), 0);
    EXPECT_EQ(w->lblDescription[0]->text(),
              shown("Bem-vindo ao Assistente de Exportação de Dados do Sorbela Vidariziz. \r\n\r\nEste assistente irá "
                    "ajudá-lo a exportar informações para o padrão texto que é reconhecido por uma planilha ou um "
                    "banco de dados. "));
    EXPECT_EQ(w->lblDescription[1]->text(), "Informe a pasta na qual será gravado o arquivo.");
    EXPECT_EQ(w->lblDescription[2]->text(),
              shown("Aguarde, o arquivo está sendo exportado.\r\n\r\nAviso: Dependendo do volume de dados e da "
                    "velocidade do seu microcomputador, isto pode levar alguns minutos..."));
    EXPECT_EQ(w->chkSkip->text(), "Não mostrar mais esta tela na próxima vez");
    EXPECT_FALSE(w->chkSkip->isChecked());
    EXPECT_FALSE(w->cmdPrevious->isEnabled());
    EXPECT_TRUE(w->cmdNext->isEnabled());
    EXPECT_TRUE(w->cmdCancel->isEnabled());
    EXPECT_EQ(w->cmdNext->text(), "Próximo >");
    EXPECT_EQ(w->cmdPrevious->text(), "< Voltar");
    EXPECT_EQ(w->cmdCancel->text(), "Cancelar");
    EXPECT_EQ(w->cmdPrevious->toolTip(), "Voltar p/ a etapa anterior");
    EXPECT_EQ(w->cmdNext->toolTip(), "Próxima etapa");
    EXPECT_EQ(w->cmdCancel->toolTip(), "Fechar");
    EXPECT_TRUE(w->cmdNext->isDefault());
    EXPECT_TRUE(w->tmrEDI->isActive());
    EXPECT_EQ(w->tmrEDI->interval(), 3000);
    EXPECT_TRUE(w->frameIdioma->isHidden());
    EXPECT_EQ(w->lblDescrImport->text(), "Resumo do que está sendo feito...");
    shot(w, "0-welcome");

    w->chkSkip->click();
    // The stored value follows the tick, not the setting's name: "1" means the welcome page is
    // skipped next time. It is written at the click, before the window closes.
    EXPECT_EQ(settings::GetSetting("Settings", "ShowFirstScreenExp"), "1");
    w->cmdCancel->click();
    // The instance is checked, and a second window opened, only after the flush. Otherwise open()
    // could bring back the window being closed instead of building one that reads the new setting.
    flush();
    EXPECT_EQ(frmExport::instance(), nullptr);

    // Skipped: step 1 at once, with its buttons.
    w = open();
    EXPECT_EQ(step(w), 1);
    // The step counter must agree with the visible page even though Next was never clicked. Next
    // is disabled here because this mode still lacks a folder and an answer about Office.
    EXPECT_EQ(w->mintEtapaAtual, 1);
    EXPECT_FALSE(w->cmdPrevious->isEnabled());
    EXPECT_FALSE(w->cmdNext->isEnabled());
    EXPECT_TRUE(w->cmdCancel->isEnabled());
}

TEST_F(frmExportTest, StoredFolderComesBack)
{
    struct Case {
        const char* stored;
        QString box;
    };
    // The box receives the stored path up to and including its last slash, so
    // "/srv/Exp/VemlaSumario240310.CSV" gives "/srv/Exp/". A value without a slash gives an empty
    // box, and so does a missing key, which the null pointer stands for.
    const Case cases[] = {
        {"/srv/Exp/", "/srv/Exp/"}, {"/srv/Exp/VemlaSumario240310.CSV", "/srv/Exp/"}, {"SemBarra", ""}, {nullptr, ""}};
    for (const Case& c : cases) {
        if (c.stored)
            settings::SaveSetting("Settings", "LastExportedZirqFile", c.stored);
        else
            settings::DeleteSetting("Settings", "LastExportedZirqFile");
        frmExport* w = open();
        EXPECT_EQ(w->txtZirqFileName->text(), c.box) << (c.stored ? c.stored : "(none)");
        // Closing from any step writes the box back.
        w->cmdCancel->click();
        flush();
        // The "(none)" default tells a missing key from an empty one. In the last two cases
        // closing must create the key with an empty value, so "(none)" would mean that nothing was
        // written.
        EXPECT_EQ(settings::GetSetting("Settings", "LastExportedZirqFile", "(none)"), c.box);
    }
}

TEST_F(frmExportTest, NoStatementSelected)
{
    settings::SaveSetting("Settings", "LastExportedZirqFile", "/srv/Exp/");
    core::session().setStatementFile({});
    EXPECT_EQ(frmExport::showWindow(fx->selectionFor({})), nullptr);
    EXPECT_EQ(frmExport::instance(), nullptr);
    // Fatal, because the next lines index the first recorded message and would read past the end
    // of an empty list.
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].text, "Selecione uma linha na tela de Histórico dos Arquivos Importados");
    EXPECT_EQ(ui::testing::shown()[0].title, "Sorbela - Vidariziz");
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Critical);
    // The assistant closed without forgetting the folder.
    EXPECT_EQ(settings::GetSetting("Settings", "LastExportedZirqFile"), "/srv/Exp/");
}

TEST_F(frmExportTest, DelimitedModeEnablesNextOnFolderAndAnswer)
{
    // Actions on step 1 and whether Next is enabled after each.
    enum Action { Folder, Sim, Nao, Portugues, Ingles, Cancelled };
    struct Case {
        const char* what;
        // The two lists run in parallel: next[i] is the expected state after actions[i], so both
        // must have the same length.
        std::vector<Action> actions;
        std::vector<bool> next;
    };
    // The order of the actions matters. Choosing a folder enables Next if either answer is already
    // given, so "Sim, folder" needs no language. With the folder chosen first, Não enables Next at
    // once, while Sim leaves it disabled until a language is picked. Once enabled, Next stays so:
    // in the last case the later Sim does not take it away.
    const Case cases[] = {
        {"Sim alone", {Sim}, {false}},
        {"Sim then a language", {Sim, Portugues}, {false, false}},
        {"folder, Sim", {Folder, Sim}, {false, false}},
        {"folder, Sim, language", {Folder, Sim, Ingles}, {false, false, true}},
        {"folder, Não", {Folder, Nao}, {false, true}},
        {"Sim, folder", {Sim, Folder}, {false, true}},
        {"Não, folder", {Nao, Folder}, {false, true}},
        {"Não, cancelled dialog", {Nao, Cancelled}, {false, false}},
        {"enabled stays", {Folder, Nao, Sim}, {false, true, true}},
    };
    for (const Case& c : cases) {
        // Closing the previous round's window saved its folder. Without this delete the next box
        // would start filled, and a case such as "Sim then a language" would no longer begin
        // without a folder.
        settings::DeleteSetting("Settings", "LastExportedZirqFile");
        frmExport* w = open();
        w->cmdNext->click();
        ASSERT_EQ(step(w), 1) << c.what;
        EXPECT_FALSE(w->Frm->isHidden());
        EXPECT_EQ(w->Frm->title(), "Sua máquina possui Microsoft Office");
        EXPECT_EQ(w->lblZirqFileName->text(), "Arquivo de Dados: (Escolha a pasta para salvar)");
        EXPECT_FALSE(w->cmdNext->isEnabled()) << c.what;
        for (size_t i = 0; i < c.actions.size(); ++i) {
            switch (c.actions[i]) {
            case Folder:
                // The answer must be queued before the click, because the dialog takes it while
                // click() is still running. The box then shows folder(), the form to which a file
                // name can be appended directly.
                ui::testing::queueFile(fx->outDir);
                w->cmdZirqFileName->click();
                EXPECT_EQ(w->txtZirqFileName->text(), fx->folder());
                break;
            case Cancelled:
                // An empty answer stands for a cancelled dialog. It must not count as a folder, so
                // Next stays disabled although Não was already given.
                ui::testing::queueFile("");
                w->cmdZirqFileName->click();
                EXPECT_EQ(w->txtZirqFileName->text(), "") << c.what;
                break;
            case Sim:
                w->OptYes->click();
                break;
            case Nao:
                w->Optno->click();
                break;
            case Portugues:
                w->optPortugues->click();
                break;
            case Ingles:
                w->optIngles->click();
                break;
            }
            EXPECT_EQ(w->cmdNext->isEnabled(), c.next[i]) << c.what << " after action " << i;
        }
        w->cmdCancel->click();
        flush();
    }
}

TEST_F(frmExportTest, LanguagesFollowTheOfficeAnswer)
{
    frmExport* w = open();
    w->cmdNext->click();
    EXPECT_TRUE(w->frameIdioma->isHidden());
    w->OptYes->click();
    EXPECT_FALSE(w->frameIdioma->isHidden());
    EXPECT_FALSE(w->optIngles->isHidden());
    EXPECT_FALSE(w->optPortugues->isChecked());
    EXPECT_FALSE(w->optIngles->isChecked());
    w->optIngles->click();
    w->Optno->click();
    EXPECT_TRUE(w->frameIdioma->isHidden());
    // The radio button carries its own hidden flag here. Hiding the frame alone would not set it,
    // since isHidden() ignores the state of the parents.
    EXPECT_TRUE(w->optIngles->isHidden());
    w->OptYes->click();
    EXPECT_FALSE(w->frameIdioma->isHidden());
    // Answering Não hides the languages but does not clear the choice, so going back to Sim finds
    // Inglês still selected.
    EXPECT_TRUE(w->optIngles->isChecked());
    shot(w, "1-languages");
    // A folder kept from the last run and a cancelled dialog: the box stays as it was.
    w->Optno->click();
    ui::testing::queueFile(fx->outDir);
    w->cmdZirqFileName->click();
    ui::testing::queueFile("");
    w->cmdZirqFileName->click();
    EXPECT_EQ(w->txtZirqFileName->text(), fx->folder());
    EXPECT_EQ(ui::testing::shown().back().title, "Select the folder for download:");
    shot(w, "1-options");
}

TEST_F(frmExportTest, PerCardModeNeedsNoAnswer)
{
    // Set before open(), because the assistant works from the selection it was given at opening.
    // In this mode the Office question is hidden and Next does not wait for an answer.
    fx->selection.gblnExportaEspecial = true;
    frmExport* w = open({false, false, true, false});
    w->cmdNext->click();
    EXPECT_EQ(step(w), 1);
    EXPECT_TRUE(w->Frm->isHidden());
    EXPECT_TRUE(w->cmdNext->isEnabled()); // even with the box empty
    ui::testing::queueFile(fx->outDir);
    w->cmdZirqFileName->click();
    w->cmdNext->click();
    // The export runs inside the click, so the result page is already there when click() returns
    // and no waiting is needed. The same holds for the other export tests.
    EXPECT_EQ(step(w), 3);
    EXPECT_EQ(w->lblDescription[3]->text(), kSuccess);
    EXPECT_EQ(outFiles(), (QStringList{"ANA12345001.TXT", "JOÃO32109002.TXT", "SILVA78901003.TXT"}));
}

TEST_F(frmExportTest, ExportsEachVariantAndCloses)
{
    struct Case {
        bool office, english;
        QString file;
        QByteArray header;
    };
    // Without Office the file is .TXT with semicolons. With Office it is .CSV, and the language
    // picks the separator: semicolons for Portuguese, commas for English. English without Office
    // is left out because the languages are hidden after Não.
    const Case cases[] = {
        {false, false, "VemlaSumario240310.TXT", "Cartao de Gasto;Nome Portador;"},
        {true, false, "VemlaSumario240310.CSV", "Cartao de Gasto;Nome Portador;"},
        {true, true, "VemlaSumario240310.CSV", "Cartao de Gasto,Nome Portador,"},
    };
    test::AreaHost host;
    host.area.show();
    for (const Case& c : cases) {
        // Each round expects exactly one output file. A .TXT left from the first round would break
        // the .CSV rounds.
        fx->reset();
        frmExport* w = open({false, true, false, false});
        // With an MDI area present the assistant is wrapped in a subwindow, which is its parent
        // widget. Closing must remove that wrapper too, as the empty subWindowList() check at the
        // end of the round confirms.
        ASSERT_TRUE(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
        w->cmdNext->click();
        ui::testing::queueFile(fx->outDir);
        w->cmdZirqFileName->click();
        (c.office ? w->OptYes : w->Optno)->click();
        if (c.office)
            (c.english ? w->optIngles : w->optPortugues)->click();
        ASSERT_TRUE(w->cmdNext->isEnabled());
        w->cmdNext->click();

        EXPECT_EQ(step(w), 3);
        EXPECT_EQ(w->mintEtapaAtual, 3);
        EXPECT_EQ(w->lblDescription[3]->text(), kSuccess);
        EXPECT_EQ(w->lblDescrImport->text(), "Exportando dados em arquivo de trabalho...");
        EXPECT_FALSE(w->anmImport->isPlaying());
        EXPECT_EQ(w->prgImport->maximum(), 8); // rows of the query, not cards
        EXPECT_EQ(w->prgImport->value(), 8);
        // The result page leaves one way out: Back and Cancel disappear and Next turns into the
        // close button.
        EXPECT_TRUE(w->cmdPrevious->isHidden());
        EXPECT_TRUE(w->cmdCancel->isHidden());
        EXPECT_EQ(w->cmdNext->text(), "Fechar");
        EXPECT_TRUE(w->cmdNext->isEnabled());
        EXPECT_FALSE(core::session().busy());
        EXPECT_EQ(outFiles(), QStringList{c.file});
        EXPECT_TRUE(out(c.file).startsWith(c.header));
        shot(w, "3-result");

        // Esc does nothing on the result step; Enter closes.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &esc);
        EXPECT_EQ(frmExport::instance(), w);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        flush();
        EXPECT_EQ(frmExport::instance(), nullptr);
        EXPECT_TRUE(host.area.subWindowList().isEmpty());
        EXPECT_EQ(settings::GetSetting("Settings", "LastExportedZirqFile"), fx->folder());
    }
}

TEST_F(frmExportTest, FailureTextOnTheLastStep)
{
    // Emptying the card table makes the export find no rows. The older file bears the very name
    // this export would use, so its unchanged content proves that the failure comes before
    // anything is overwritten.
    fx->statement(test::kAssistantStatement, "DELETE FROM CMR_CardMember;");
    const QString older = test::writeFile(fx->out("VemlaExtrato240310.TXT"), "OLD\r\n");
    frmExport* w = open({false, false, true, false});
    w->cmdNext->click();
    ui::testing::queueFile(fx->outDir);
    w->cmdZirqFileName->click();
    w->Optno->click();
    // The export blocks inside the click, so its page is staged by hand for the picture. The pages
    // must be put back afterwards, or the real run would start with the wrong page showing. The
    // step counter is not touched.
    if (!qEnvironmentVariableIsEmpty("QOR_EXPORT_SHOTS")) {
        // The export step as it shows while the files are written.
        w->picStep[1]->hide();
        w->picStep[2]->show();
        w->lblDescrImport->setText("Exportando dados em arquivo de trabalho...");
        w->prgImport->setRange(0, 100);
        w->prgImport->setValue(40);
        w->anmImport->start();
        shot(w, "2-export");
        w->anmImport->stop();
        w->picStep[2]->hide();
        w->picStep[1]->show();
    }
    w->cmdNext->click();
    EXPECT_EQ(step(w), 3);
    EXPECT_EQ(w->lblDescription[3]->text(), failure("Não há dados para EXPORTAR."));
    EXPECT_EQ(w->cmdNext->text(), "Fechar");
    EXPECT_EQ(test::readFile(older), "OLD\r\n");
    shot(w, "3-failure");

    // A folder removed after it was chosen.
    w->cmdNext->click();
    flush();
    fx->reset();
    w = open({false, false, true, false});
    w->cmdNext->click();
    ui::testing::queueFile(fx->outDir);
    w->cmdZirqFileName->click();
    w->Optno->click();
    // Removed after the box accepted it and before Next, so the problem first appears when the
    // file is written. The folder is not created again, and the message names the full path.
    QDir(fx->outDir).removeRecursively();
    w->cmdNext->click();
    EXPECT_EQ(w->lblDescription[3]->text(),
              failure("Não foi possível gravar o arquivo " + fx->folder() + "VemlaExtrato240310.TXT."));
}

TEST_F(frmExportTest, AnotherRunKeepsTheAssistantOnItsStep)
{
    frmExport* w = open({false, true, false, false});
    w->cmdNext->click();
    ui::testing::queueFile(fx->outDir);
    w->cmdZirqFileName->click();
    w->Optno->click();
    {
        // The guard marks a run in progress for this block only. Next must then report it, stay on
        // step 1 and write nothing. After the block ends, the same click succeeds with the folder
        // and answer already given.
        core::BusyGuard other;
        w->cmdNext->click();
        EXPECT_EQ(step(w), 1);
        EXPECT_EQ(ui::testing::shownTexts().back(), core::kBusyMessage);
        EXPECT_TRUE(outFiles().isEmpty());
    }
    w->cmdNext->click();
    EXPECT_EQ(step(w), 3);
    EXPECT_EQ(outFiles(), QStringList{"VemlaSumario240310.TXT"});
}

TEST_F(frmExportTest, TheSelectionAtOpeningNamesTheFiles)
{
    frmExport* w = open({false, true, false, false});
    // Another history row selected while the assistant is open changes nothing.
    core::session().setStatementFile("Vemla009_20250101_20250102101010.DAT");
    w->cmdNext->click();
    ui::testing::queueFile(fx->outDir);
    w->cmdZirqFileName->click();
    w->Optno->click();
    w->cmdNext->click();
    EXPECT_EQ(w->lblDescription[3]->text(), kSuccess);
    // The date part 240310 comes from the statement chosen at opening. Reading the session again
    // at export time would have named the file after the 2025 statement.
    EXPECT_EQ(outFiles(), QStringList{"VemlaSumario240310.TXT"});
}

TEST_F(frmExportTest, RouterOpensOneAssistant)
{
    core::Router r;
    RegisterExportAssistant(r);
    ASSERT_TRUE(
        r.open(core::WindowId::ExportAssistant, QVariant::fromValue(fx->selectionFor({true, false, false, false}))));
    frmExport* w = frmExport::instance();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->request().selection.ticked.cardHolders);
    EXPECT_FALSE(w->request().selection.ticked.summary);
    // Moving to step 1 first lets the later check tell the kept window from a new one, which would
    // start on step 0.
    w->cmdNext->click();
    // Opening again brings the same window, in its step.
    OpenExportAssistant(fx->selectionFor({false, true, false, false}));
    EXPECT_EQ(frmExport::instance(), w);
    EXPECT_EQ(step(w), 1);
    // The second call ticks a different report, yet the first request stays in force: reopening
    // raises the window and ignores the new selection.
    EXPECT_TRUE(w->request().selection.ticked.cardHolders);
    EXPECT_EQ(w->request().statement, test::kAssistantStatement);
    EXPECT_EQ(w->request().rowText, test::kAssistantRowText);
}
