// The LW batch import wizard, headless: its steps, its list and a whole batch of new, merged,
// no-due-date and failing files.
#include "import/gui/frmImportLW.h"
#include "core/Router.h"
#include "core/Session.h"
#include "import/ImportRun.h"
#include "import/StatementNames.h"
#include "import/gui/ImportWindows.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"
#include "tests/import/LwSample.h"
#include "tests/support/gui/AreaHost.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace qor;
namespace s = qor::test::lwfile;

namespace {

// Labels are compared with plain "\n" breaks while the expected texts carry "\r\n", so "a\r\nb"
// becomes "a\nb" here. The copy is needed because replace() edits the string in place.
QString shown(const QString& text)
{
    return QString(text).replace("\r\n", "\n");
}

// Each test gets a fresh router with the import windows registered and a recorder in place of the
// history window. The router is global, so it is replaced both before and after a test.
class FrmImportLWTest : public s::LwFixture {
protected:
    void SetUp() override
    {
        LwFixture::SetUp();
        // "0" makes the wizard open on its welcome step. With "1" it opens on the list, and the
        // first click on cmdNext in the tests below would start the batch instead of leading to
        // the list.
        settings::SaveSetting("Settings", "ShowFirstScreen", "0");
        core::router() = core::Router();
        import::RegisterImportWindows(core::router());
        core::router().add(core::WindowId::History,
                           [this](const QVariant& argument) { historyOpened << argument.toString(); });
    }
    void TearDown() override
    {
        // A test may end with its wizard still open; it must go here, or the next test would find
        // it through instance().
        if (import::frmImportLW* w = import::frmImportLW::instance())
            delete w;
        // Drops the history handler, which captured this fixture and must not outlive it.
        core::router() = core::Router();
        LwFixture::TearDown();
    }

    static void flush()
    {
        // processEvents() alone does not deliver a deleteLater() posted at this same loop level,
        // so deferred deletes are sent explicitly. Only then can instance() be expected to be
        // null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Index of the one step that is not hidden, -1 when there is none and 99 when there are
    // several: with steps 0 and 2 showing, visible goes -1, 0, 99. A test thus also fails when two
    // steps overlap.
    static int step(const import::frmImportLW* w)
    {
        int visible = -1;
        for (int i = 0; i < 4; ++i)
            if (!w->picStep[i]->isHidden())
                visible = visible == -1 ? i : 99;
        return visible;
    }

    static QStringList listed(const import::frmImportLW* w)
    {
        QStringList names;
        for (int i = 0; i < w->lstArquivosAImportar->count(); ++i)
            names << w->lstArquivosAImportar->item(i)->text();
        return names;
    }

    QStringList receptionFiles() const { return QDir(reception.path()).entryList(QDir::Files, QDir::Name); }

    // Screenshots of the steps when QOR_WIZARD_SHOTS names a folder.
    static void shot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QOR_WIZARD_SHOTS");
        if (!dir.isEmpty())
            w->grab().save(dir + "/lw-wizard-" + name + ".png");
    }

    test::AreaHost host;
    // Arguments of the requests to open the history window, in order of arrival.
    QStringList historyOpened;
};

} // namespace

TEST_F(FrmImportLWTest, WelcomeSkipAndAnEmptyReceptionFolder)
{
    import::frmImportLW* w = import::frmImportLW::showWindow();
    EXPECT_EQ(core::router().has(core::WindowId::ImportLW), true);
    EXPECT_EQ(w->windowTitle(), "Assistente de Importação de Arquivos");
    EXPECT_EQ(step(w), 0);
    EXPECT_EQ(w->lblDescription[0]->text(),
              shown("Bem-vindo ao Assistente de Importação de Arquivos do Sorbela – Vidariziz\r\n\r\nEste assistente "
                    "irá ajudá-lo a importar os arquivos eletrônicos de sua Conta de cartão Vidariziz de forma rápida "
                    "e fácil.\r\n\r\nPara iniciar a importação do arquivo, clique em 'Próximo'."));
    EXPECT_EQ(w->lblDescription[1]->text(), "Arquivos eletrônicos que serão importados. ");
    EXPECT_EQ(w->fraFrame->title(), "  Lista de importação  ");
    EXPECT_EQ(w->lblDescrImport->text(), "Resumo do que está sendo feito...");
    EXPECT_FALSE(w->cmdPrevious->isEnabled());
    EXPECT_EQ(w->cmdNext->text(), "Próximo >");
    EXPECT_EQ(w->cmdCancel->toolTip(), "Fechar");
    shot(w, "0-welcome");

    w->chkSkip->click();
    // The choice is saved on the click itself, before the wizard is closed.
    EXPECT_EQ(settings::GetSetting("Settings", "ShowFirstScreen"), "1");
    w->cmdCancel->click();
    // The closed wizard must be gone before showWindow() is called again, so that a new one is
    // built and reads the setting just saved.
    flush();
    EXPECT_EQ(import::frmImportLW::instance(), nullptr);

    // Passed over: straight to the list, whose empty folder is reported.
    w = import::frmImportLW::showWindow();
    EXPECT_EQ(step(w), 1);
    // No messages were cleared since the test began, so a count of one also shows that the welcome
    // step raised none.
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].text, import::kSemArquivosLW);
    EXPECT_EQ(ui::testing::shown()[0].title, "Aviso !!!");
    EXPECT_EQ(ui::testing::shown()[0].style, ui::OKOnly | ui::Exclamation);
    EXPECT_FALSE(w->cmdNext->isEnabled());
    EXPECT_FALSE(w->cmdPrevious->isEnabled());

    // A blank reception folder setting lists nothing, never the current folder.
    w->cmdCancel->click();
    flush();
    // Two blanks rather than an empty string, so a plain check for emptiness would not be enough.
    configure("  ");
    ui::testing::clear();
    w = import::frmImportLW::showWindow();
    EXPECT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(w->lstArquivosAImportar->count(), 0);
}

TEST_F(FrmImportLWTest, TheListIsInNameOrderWithoutRegardToCase)
{
    // Only names are judged here, as the content "x" is no valid file. lw.csv fails on its
    // extension and report.txt has no LW; xLWy.TXT shows that LW may stand anywhere and in either
    // case.
    for (const char* f : {"B_LW_1.TXT", "a_lw_2.txt", "lw.csv", "report.txt", "xLWy.TXT"})
        receive(f, "x");
    import::frmImportLW* w = import::frmImportLW::showWindow();
    w->cmdNext->click();
    EXPECT_EQ(step(w), 1);
    // A plain comparison by character code would put "B" (66) before "a" (97).
    EXPECT_EQ(listed(w), (QStringList{"a_lw_2.txt", "B_LW_1.TXT", "xLWy.TXT"}));
    EXPECT_EQ(w->lblTotalArquivos->text(), "3");
    shot(w, "1-list");
    EXPECT_EQ(w->Label2->text(), "Arquivo(s)");
    EXPECT_TRUE(w->cmdNext->isEnabled());
}

TEST_F(FrmImportLWTest, ABatchOfNewMergedNoDueDateAndFailingFiles)
{
    s::Transaction t1;
    s::Transaction t2 = t1;
    t2.number = "TX0002";
    s::AccountSummary noCycle;
    // Without a cycle account the third file has no due date: it is archived, but gets no database
    // and no register entry.
    noCycle.cycleAccount = "";
    s::Transaction bad;
    bad.card = "12AB";
    receive("LW_1_NOVO.txt", s::file({s::header(), s::layout1(t1), s::layout2({})}));
    // Same account as the first file, three days later, repeating t1 and adding t2, so it must
    // merge into the first file's database.
    receive("lw_2_merge.txt",
            s::file({s::header("123456789", "20240318"), s::layout1(t1), s::layout1(t2), s::layout2({})}));
    receive("LW_3_SEM.txt", s::file({s::header("555555555"), s::layout1(t1), s::layout3(noCycle)}));
    receive("LW_4_FALHA.txt", s::file({s::header("444444444"), s::layout1(bad), s::layout2({})}));

    import::frmImportLW* w = import::frmImportLW::showWindow();
    w->cmdNext->click();
    ASSERT_EQ(step(w), 1);
    EXPECT_EQ(w->lblTotalArquivos->text(), "4");

    // The wizard cannot be closed while the batch runs.
    int closeTries = 0;
    QTimer closer;
    // An interval of 0 fires on every pass of the event loop, so the checks run inside the batch
    // whenever it lets events through.
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (w->importing()) {
            EXPECT_FALSE(w->cmdNext->isEnabled());
            EXPECT_FALSE(w->cmdCancel->isEnabled());
            EXPECT_TRUE(core::session().busy());
            ++closeTries;
            w->close();
        }
    });
    closer.start();
    // The click returns only when the batch is over, so the results can be checked without
    // waiting.
    w->cmdNext->click();
    closer.stop();
    // Without this, a batch that processed no events would skip the checks in the timer unnoticed.
    EXPECT_GT(closeTries, 0);
    ASSERT_EQ(import::frmImportLW::instance(), w);

    ASSERT_EQ(step(w), 3);
    shot(w, "3-failure");
    EXPECT_EQ(w->cmdNext->text(), "Concluir");
    EXPECT_FALSE(w->cmdCancel->isEnabled());
    EXPECT_TRUE(w->cmdPrevious->isEnabled());
    EXPECT_TRUE(w->lblDescription[3]->text().startsWith(shown(import::kNaoConcluiu)));
    EXPECT_TRUE(w->lblDescription[3]->text().contains("'Arquivo LW_4_FALHA.txt, linha 2: número do cartão"));
    EXPECT_FALSE(core::session().busy());
    EXPECT_FALSE(core::session().importing());

    // The first three are in, the failing one stays.
    EXPECT_EQ(receptionFiles(), QStringList{"LW_4_FALHA.txt"});
    const QStringList dbs = importFolder("*_LW.DAT");
    ASSERT_EQ(dbs.size(), 1);
    const QString path = QDir(importDir).filePath(dbs[0]);
    // TX0001 came in both files yet has one row, now dated by the second file: 2024-03-18 instead
    // of 2024-03-15.
    EXPECT_EQ(tableRows(path, "TRA_Transacao", "Transaction_Number, TRA_DataArq"),
              (QStringList{"TX0001|2024-03-18 00:00:00", "TX0002|2024-03-18 00:00:00"}));
    EXPECT_EQ(registerRows(),
              (QStringList{"12345678920240315|LW_1_NOVO.txt|" + dbs[0], "12345678920240318|lw_2_merge.txt|" + dbs[0]}));
    const QStringList archives = importFolder("*.txt");
    ASSERT_EQ(archives.size(), 3);
    // Archive names are the file names in upper case plus a suffix, whose last digit counts down
    // 4, 3, 2 over the batch. The part between is not checked.
    EXPECT_TRUE(archives[0].startsWith("LW_1_NOVO_") && archives[0].endsWith("4.txt"));
    EXPECT_TRUE(archives[1].startsWith("LW_2_MERGE_") && archives[1].endsWith("3.txt"));
    EXPECT_TRUE(archives[2].startsWith("LW_3_SEM_") && archives[2].endsWith("2.txt"));
    const QStringList history = historyRows();
    ASSERT_EQ(history.size(), 3);
    EXPECT_TRUE(history[0].startsWith(archives[0] + "|" + dbs[0] + "|2024-03-15"));
    EXPECT_TRUE(history[1].startsWith(archives[1] + "|" + dbs[0] + "|2024-03-18"));
    // The database column is empty for the file without a due date.
    EXPECT_EQ(history[2], archives[2] + "||2024-03-15 00:00:00|1|0|LW4410 - Real");

    // Back to the list: only the failing file; mended, it imports and the success text shows.
    w->cmdPrevious->click();
    ASSERT_EQ(step(w), 1);
    EXPECT_EQ(listed(w), QStringList{"LW_4_FALHA.txt"});
    // Overwrites the failing file under its listed name, this time with a valid card.
    receive("LW_4_FALHA.txt", s::file({s::header("444444444"), s::layout1(t1), s::layout2({})}));
    w->cmdNext->click();
    ASSERT_EQ(step(w), 3);
    EXPECT_EQ(w->lblDescription[3]->text(), shown(import::kSucesso));
    EXPECT_TRUE(receptionFiles().isEmpty());
    // The three archives of the first batch plus the mended file.
    EXPECT_EQ(importFolder("*.txt").size(), 4);

    // Concluir closes the wizard and has the history listed again.
    w->cmdNext->click();
    flush();
    EXPECT_EQ(import::frmImportLW::instance(), nullptr);
    // The list has a single entry, so neither batch asked for the history before the wizard was
    // finished.
    EXPECT_EQ(historyOpened, QStringList{core::kRefreshHistory});
}

TEST_F(FrmImportLWTest, ABusyProgramKeepsTheWizardOnItsList)
{
    receive("LW_1.txt", s::file({s::header(), s::layout1({}), s::layout2({})}));
    import::frmImportLW* w = import::frmImportLW::showWindow();
    w->cmdNext->click();
    ASSERT_EQ(step(w), 1);
    {
        // Holds the program busy until the end of this block; the click inside must be refused
        // before any file is touched.
        core::BusyGuard held;
        ui::testing::clear();
        w->cmdNext->click();
        EXPECT_EQ(step(w), 1);
        ASSERT_EQ(ui::testing::shown().size(), 1);
        EXPECT_EQ(ui::testing::shown()[0].text, core::kBusyMessage);
    }
    EXPECT_EQ(receptionFiles(), QStringList{"LW_1.txt"});
    // The guard is released, so the same click now imports: the refusal left the wizard usable.
    w->cmdNext->click();
    EXPECT_EQ(step(w), 3);
    EXPECT_TRUE(receptionFiles().isEmpty());
}
