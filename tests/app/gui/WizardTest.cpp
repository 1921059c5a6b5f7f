/*
 * Drives the import wizard through its real window, clicking its buttons and reading its labels,
 * then checks what a run leaves behind: databases, archived copies, register and history rows,
 * stored settings. A run goes from welcome (step 0) to file selection (1), import (2) and result
 * (3). The click that starts the import returns when the import is over, so checks on the running
 * state sit in lambdas connected to the progress bar before that click. Message boxes and file
 * picks go through ui::testing, which records them and supplies queued answers in place of a user.
 */
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/Program.h"
#include "core/Router.h"
#include "core/Session.h"
#include "core/gui/Host.h"
#include "history/gui/HistoryWindows.h"
#include "history/gui/frmHistory.h"
#include "history/gui/frmPurge.h"
#include "import/ImportRun.h"
#include "import/gui/ImportArt.h"
#include "import/gui/ImportWindows.h"
#include "import/gui/frmImport.h"
#include "platform/progress/Progress.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"
#include "shell/gui/frmProgressStatus.h"
#include "shell/gui/frmVemla.h"
#include "tests/import/ImportRunSupport.h"
#include "tests/import/TfWriterSample.h"
#include "tests/support/TqSample.h"
#include "tests/support/gui/AreaHost.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>

using namespace qor;
namespace tf = qor::test::tf;
namespace tq = qor::test::tq;

namespace {

// Labels break lines at "\n" where the texts have CR LF.
QString shown(const QString& text)
{
    // The copy is needed because QString::replace changes the string it is called on.
    return QString(text).replace("\r\n", "\n");
}

// The lone "\r" belongs to the expected text. The message box text is compared with it as it
// stands, without passing through shown().
const QString kNoFiles = QStringLiteral(
    "Não há arquivos Vidariziz no diretório de recebimento.\rCertifique-se que já foi feito o recebimento.");

// Adds the wizard's windows and helpers to the import fixture, which supplies the reception
// folder, the import folder and the readers for register and history rows.
class WizardTest : public test::ImportRunFixture {
protected:
    void SetUp() override
    {
        ImportRunFixture::SetUp();
        // The values read the other way round from the name: "1" passes over the welcome step and
        // "0" shows it. Tests therefore start at step 0 unless they change the setting.
        settings::SaveSetting("Settings", "ShowFirstScreen", "0");
        // As the program does: "Concluir" opens the history window through the router.
        core::router() = core::Router();
        import::RegisterImportWindows(core::router());
        history::RegisterHistoryWindows(core::router());
    }
    void TearDown() override
    {
        // The instance is asked for again because a test may have closed its window already, or
        // may have stopped at an ASSERT with it still open. Deleting takes effect at once, whereas
        // a closed window lingers until its deferred deletion is delivered.
        if (import::frmImport* w = import::frmImport::instance())
            delete w;
        if (history::frmHistory* h = history::frmHistory::instance())
            delete h;
        // The base part goes last, so the windows are gone before the state they work on is taken
        // down.
        ImportRunFixture::TearDown();
    }

    static void flush()
    {
        // processEvents() does not deliver DeferredDelete events, so they are sent explicitly.
        // Without this a closed window would still exist and instance() would still return it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Gives the index of the visible step panel, -1 when none is visible and 99 when more than one
    // is. A result of 0 to 3 thus also proves that the other three panels are hidden.
    static int step(const import::frmImport* w)
    {
        int visible = -1;
        // isHidden() looks at the panel's own flag. isVisible() would also be false whenever a
        // parent is not on screen, which says nothing about the step.
        for (int i = 0; i < 4; ++i)
            if (!w->picStep[i]->isHidden())
                visible = visible == -1 ? i : 99;
        return visible;
    }

    // Next from the welcome step up to the result step.
    static void importFromWelcome(import::frmImport* w)
    {
        // A failing ASSERT leaves this helper but not the test that called it, so callers check
        // the result label themselves afterwards.
        ASSERT_EQ(step(w), 0);
        w->cmdNext->click();
        ASSERT_EQ(step(w), 1);
        // click() does nothing on a disabled button, so this tells a missing file selection apart
        // from an import that went wrong.
        ASSERT_TRUE(w->cmdNext->isEnabled());
        w->cmdNext->click();
        // Step 2 has come and gone inside the click above.
        ASSERT_EQ(step(w), 3);
    }

    // Lists the files still waiting in the reception folder, sorted by name. Subfolders are not
    // searched, so a file in "outro" does not count.
    QStringList sources() const { return QDir(reception.path()).entryList(QDir::Files, QDir::Name); }

    // Screenshots of the steps when QOR_WIZARD_SHOTS names a folder.
    static void shot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QOR_WIZARD_SHOTS");
        if (!dir.isEmpty())
            w->grab().save(dir + "/wizard-" + name + ".png");
    }
};

} // namespace

TEST_F(WizardTest, WelcomeStepAndItsSkipSetting)
{
    import::frmImport* w = import::frmImport::showWindow();
    EXPECT_EQ(w->windowTitle(), "Assistente de Importação de Arquivos");
    EXPECT_EQ(step(w), 0);
    EXPECT_EQ(w->lblDescription[0]->text(),
              shown("Bem-vindo ao Assistente de Importação de Arquivos do Sorbela – Vidariziz\r\n\r\nEste assistente "
                    "irá ajudá-lo a importar os arquivos eletrônicos de sua Conta de cartão Vidariziz de forma rápida "
                    "e fácil.\r\n\r\nPara iniciar a importação do arquivo, clique em 'Próximo'."));
    EXPECT_FALSE(w->cmdPrevious->isEnabled());
    EXPECT_TRUE(w->cmdNext->isEnabled());
    EXPECT_TRUE(w->cmdCancel->isEnabled());
    EXPECT_EQ(w->cmdNext->text(), "Próximo >");
    EXPECT_TRUE(w->cmdNext->isDefault());
    EXPECT_FALSE(w->chkSkip->isChecked());
    // isHidden() is true for a widget that was itself hidden, not for one that merely sits in a
    // hidden parent. That lets the boxes of the selection step be checked while the welcome step
    // is showing.
    EXPECT_TRUE(w->txtArqTF->isHidden());
    EXPECT_TRUE(w->txtArqLW->isHidden());
    EXPECT_FALSE(w->txtArqEmpresa->isHidden());
    shot(w, "0-welcome");

    // The choice is stored by the click itself, so cancelling the wizard afterwards does not lose
    // it.
    w->chkSkip->click();
    EXPECT_EQ(settings::GetSetting("Settings", "ShowFirstScreen"), "1");
    w->cmdCancel->click();
    flush();
    EXPECT_EQ(import::frmImport::instance(), nullptr);

    // Passed over: straight to the file selection, whose empty reception folder is reported.
    w = import::frmImport::showWindow();
    // Compares the wizard's own step number as well as the visible panel, since the skip has to
    // move both.
    EXPECT_EQ(w->EtapaAtual, 1);
    EXPECT_EQ(step(w), 1);
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].text, kNoFiles);
    EXPECT_EQ(ui::testing::shown()[0].title, "Aviso !!!");
    EXPECT_EQ(ui::testing::shown()[0].style, ui::OKOnly | ui::Exclamation);
    EXPECT_FALSE(w->cmdNext->isEnabled());
    // Deleted directly, so the next showWindow() starts with no instance and has to look at the
    // changed setting.
    delete w;

    // Any text would not do as a yes: "sim" differs from "1", and the welcome step appears again.
    settings::SaveSetting("Settings", "ShowFirstScreen", "sim");
    w = import::frmImport::showWindow();
    EXPECT_EQ(step(w), 0);
}

TEST_F(WizardTest, TqStatementImportedEndToEnd)
{
    receiveSampleStatement();
    // The contents are read before the run because a successful import takes the files out of the
    // reception folder. The order of names matches that of copies further down, so index i means
    // the same file in both.
    QByteArray bytes[4];
    const char* names[] = {"EM___TQ.TXT", "CU___TQ.TXT", "ME___TQ.TXT", "GA___TQ.TXT"};
    for (int i = 0; i < 4; ++i)
        bytes[i] = test::readFile(received(names[i]));

    import::frmImport* w = import::frmImport::showWindow();
    // Entering the selection step fills the boxes from the reception folder. No file is picked by
    // hand here.
    w->cmdNext->click();
    EXPECT_EQ(w->txtArqEmpresa->text(), received("EM___TQ.TXT"));
    EXPECT_EQ(w->txtArqCentroCusto->text(), received("CU___TQ.TXT"));
    EXPECT_EQ(w->txtArqCardMember->text(), received("ME___TQ.TXT"));
    EXPECT_EQ(w->txtArqTransa->text(), received("GA___TQ.TXT"));
    EXPECT_EQ(w->txtArqTF->text(), "");
    EXPECT_TRUE(w->cmdNext->isEnabled());
    shot(w, "1-files");

    // Mid-run: the buttons are off, the animation plays and the window refuses to close.
    bool seen = false;
    // The slot runs inside the click that starts the import, which is the one moment when step 2
    // can be observed.
    QObject::connect(w->prgImport, &QProgressBar::valueChanged, w, [&] {
        // The signal comes again as the bar moves on. One look is enough, and seen also proves
        // afterwards that the slot ran at all.
        if (seen)
            return;
        seen = true;
        EXPECT_EQ(step(w), 2);
        EXPECT_TRUE(w->importing());
        EXPECT_FALSE(w->cmdNext->isEnabled() || w->cmdPrevious->isEnabled() || w->cmdCancel->isEnabled());
        EXPECT_TRUE(w->anmImport->isPlaying());
        EXPECT_FALSE(w->close());
        shot(w, "2-import");
    });
    // The stamp in the archive names has whole seconds. A run begun at 10:00:00.700 is stamped
    // 10:00:00, which would look earlier than its own start without the second taken off.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    w->cmdNext->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(step(w), 3);
    EXPECT_EQ(w->lblDescription[3]->text(), shown(import::kSucesso));
    EXPECT_EQ(w->cmdNext->text(), "Concluir");
    EXPECT_TRUE(w->cmdNext->isEnabled());
    EXPECT_TRUE(w->cmdPrevious->isEnabled());
    EXPECT_FALSE(w->cmdCancel->isEnabled());
    EXPECT_FALSE(w->anmImport->isPlaying());
    EXPECT_TRUE(w->anmImport->isHidden());
    // A successful run reports on the result step alone, without a message box.
    EXPECT_TRUE(ui::testing::shown().isEmpty()) << ui::testing::shownTexts().join('|').toStdString();
    shot(w, "3-result");

    // The statement database, the register, the history and the archive.
    const QStringList databases = importFolder("Vemla*.DAT");
    ASSERT_EQ(databases.size(), 1);
    const QString database = databases[0];
    EXPECT_TRUE(database.endsWith("20261220.DAT")) << database.toStdString();
    {
        // Opened read-only and in a block of its own, so the database object is gone before the
        // test goes on.
        db::Database d = core::openStatement(QDir(importDir).filePath(database), db::Mode::ReadOnly);
        EXPECT_EQ(d.scalar("SELECT count(*) FROM TRA_Transacao").toInt(), 3);
        EXPECT_EQ(d.scalar("SELECT count(*) FROM CMR_CardMember").toInt(), 2);
    }
    EXPECT_EQ(registerRows(), QStringList({"000123261220|EM___TQ.TXT|" + database}));
    const QStringList archived = importFolder("*tq.txt");
    ASSERT_EQ(archived.size(), 4);
    // A name is made of two letters, fourteen digits and "tq.txt". From "Em20122026153000tq.txt",
    // mid(2, 14) takes "20122026153000", read as 20 December 2026, 15:30:00. The four copies must
    // share one stamp, so the first name will do.
    const QString stamp = archived[0].mid(2, 14);
    const QDateTime moment = QDateTime::fromString(stamp, "ddMMyyyyHHmmss");
    EXPECT_TRUE(moment >= before && moment <= QDateTime::currentDateTime()) << stamp.toStdString();
    const QStringList copies = {"Em" + stamp + "tq.txt", "Cu" + stamp + "tq.txt", "Me" + stamp + "tq.txt",
                                "Ga" + stamp + "tq.txt"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(test::readFile(QDir(importDir).filePath(copies[i])), bytes[i]) << copies[i].toStdString();
    // Each archived copy has its own row, tied to the same database and statement date. The fourth
    // field is 4 for the Ga file and 0 for the others; it is not the number of stored
    // transactions, which is 3 above.
    EXPECT_EQ(historyRows(), QStringList({copies[0] + "|" + database + "|2026-12-20 00:00:00|0|0|Vidariziz",
                                          copies[1] + "|" + database + "|2026-12-20 00:00:00|0|0|Vidariziz",
                                          copies[2] + "|" + database + "|2026-12-20 00:00:00|0|0|Vidariziz",
                                          copies[3] + "|" + database + "|2026-12-20 00:00:00|4|0|Vidariziz"}));
    EXPECT_TRUE(sources().isEmpty()) << sources().join(',').toStdString();
    EXPECT_EQ(core::gstrArquivoSelecionado(), database);

    // "Concluir" closes the wizard and shows the history with the new statement.
    w->cmdNext->click();
    // The wizard's close is complete only after its deferred deletion, so instance() is asked
    // after the flush.
    flush();
    EXPECT_EQ(import::frmImport::instance(), nullptr);
    ASSERT_NE(history::frmHistory::instance(), nullptr);
    // Four history rows, but a single top-level entry, because they belong to one statement.
    EXPECT_EQ(history::frmHistory::instance()->lsvHistory->topLevelItemCount(), 1);
    // The setting keeps the path the file was read from, although the file is no longer there.
    EXPECT_EQ(settings::GetSetting("Settings", "LastImportedTransa"), received("GA___TQ.TXT"));
}

TEST_F(WizardTest, TfStatementImportedAndAThenMergedOneOfTheSameDate)
{
    tf::Account account;
    tf::Spend hotel;
    // One TF file with a single spend line, which later serves as the part that both files have in
    // common.
    tf::writeTf(received("TF___.TXT"), account, {hotel.line()});
    import::frmImport* w = import::frmImport::showWindow();
    w->cmdNext->click();
    EXPECT_EQ(w->txtArqTF->text(), received("TF___.TXT"));
    EXPECT_EQ(w->txtArqEmpresa->text(), "");
    EXPECT_TRUE(w->cmdNext->isEnabled()); // a TF file alone can be imported
    w->cmdNext->click();
    ASSERT_EQ(w->lblDescription[3]->text(), shown(import::kSucesso));
    const QStringList databases = importFolder("Vemla*_TF.DAT");
    ASSERT_EQ(databases.size(), 1);
    EXPECT_EQ(importFolder("TF_*.txt").size(), 1);
    EXPECT_TRUE(sources().isEmpty());
    // Unlike the TQ import, a TF import adds no history rows. Its traces are the database, the
    // archived copy and the register row.
    EXPECT_TRUE(historyRows().isEmpty());
    EXPECT_EQ(registerRows(), QStringList({"TF000000045620250131|TF___.TXT|" + databases[0]}));

    // Back to the selection: nothing is left to import, and the old TF path is gone.
    w->cmdPrevious->click();
    EXPECT_EQ(step(w), 1);
    // The list holds every text shown so far, so this also proves that the first import raised no
    // message.
    EXPECT_EQ(ui::testing::shownTexts(), QStringList({kNoFiles}));
    EXPECT_EQ(w->txtArqTF->text(), "");
    EXPECT_FALSE(w->cmdNext->isEnabled());
    w->cmdCancel->click();
    flush();

    tf::Spend taxi;
    taxi.establishment = "TAXI";
    taxi.amount = "0000000004500";
    // The second file repeats the hotel line and adds the taxi line for the same account, so it
    // overlaps the first by one transaction.
    tf::writeTf(received("TF_0201.TXT"), account, {hotel.line(), taxi.line()});
    w = import::frmImport::showWindow();
    importFromWelcome(w);
    ASSERT_EQ(w->lblDescription[3]->text(), shown(import::kSucesso)) << w->lblDescription[3]->text().toStdString();
    // The same list as before means that the second file went into the existing database and made
    // no new one.
    EXPECT_EQ(importFolder("Vemla*.DAT"), databases);
    db::Database d = core::openStatement(QDir(importDir).filePath(databases[0]), db::Mode::ReadOnly);
    // One hotel and one taxi make 2. A merge that did not recognise the repeated line would give
    // 3.
    EXPECT_EQ(d.scalar("SELECT count(*) FROM TRA_Transacao").toInt(), 2);
    // The register gains a row for each imported file, even when both lead to the same database.
    EXPECT_EQ(registerRows().size(), 2);
    EXPECT_TRUE(sources().isEmpty());
}

TEST_F(WizardTest, RefusedDuplicateFailedFileAndCancelledPick)
{
    receiveSampleStatement();
    import::frmImport* w = import::frmImport::showWindow();
    importFromWelcome(w);
    ASSERT_EQ(w->lblDescription[3]->text(), shown(import::kSucesso));
    // Snapshots taken after the good import. The failures below must leave the folder and the
    // history exactly like this.
    const QStringList before = importFolder();
    const QStringList history = historyRows();

    // The same statement again is refused while it is read.
    receiveSampleStatement();
    // From the result step, Previous goes to the file selection and passes over the import step.
    w->cmdPrevious->click();
    ASSERT_EQ(step(w), 1);
    w->cmdNext->click();
    const QString refused = w->lblDescription[3]->text();
    // The opening apostrophe is part of the text. The moment of the earlier import follows and
    // changes from run to run, so only the start and the end are compared.
    EXPECT_TRUE(
        refused.startsWith(shown(import::kNaoConcluiu + "\r\n\r\n'O arquivo EM___TQ.TXT Já foi importado em: ")))
        << refused.toStdString();
    EXPECT_TRUE(refused.endsWith(shown(import::kDicaArquivos)));
    EXPECT_EQ(importFolder(), before);
    EXPECT_EQ(historyRows(), history);
    EXPECT_EQ(registerRows().size(), 1);
    // A refused import leaves its four files in the reception folder, where they can be dealt with
    // or tried again.
    EXPECT_EQ(sources().size(), 4);

    // A cancelled pick keeps the box; a file that is no statement fails the reading.
    w->cmdPrevious->click();
    const QString ga = w->txtArqTransa->text();
    // Forgets the earlier messages, so the file dialog below is the sole entry recorded.
    ui::testing::clear();
    // An empty file name plays the part of a dialog that the user cancelled.
    ui::testing::queueFile("");
    w->cmdArqTransa->click();
    EXPECT_EQ(w->txtArqTransa->text(), ga);
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].kind, "open");

    const QString junk = test::writeFile(reception.filePath("outro/GA_LIXO.TXT"), "261215\r\n\x01\x02 lixo\r\n");
    ui::testing::queueFile(junk);
    w->cmdArqTransa->click();
    EXPECT_EQ(w->txtArqTransa->text(), junk);
    w->cmdNext->click();
    EXPECT_TRUE(
        w->lblDescription[3]->text().startsWith(shown(import::kNaoConcluiu + "\r\n\r\n'Arquivo GA_LIXO.TXT, linha 2")))
        << w->lblDescription[3]->text().toStdString();
    shot(w, "3-failure");
    EXPECT_EQ(importFolder(), before);
    // A file that failed stays where the user picked it from.
    EXPECT_TRUE(QFile::exists(junk));
    EXPECT_EQ(sources().size(), 4);
}

TEST_F(WizardTest, FilePickedByHandEmptiesTheTfBox)
{
    receiveSampleStatement();
    tf::writeTf(received("TF___.TXT"), tf::Account(), {tf::Spend().line()});
    import::frmImport* w = import::frmImport::showWindow();
    w->cmdNext->click();
    EXPECT_EQ(w->txtArqTF->text(), received("TF___.TXT"));
    EXPECT_EQ(w->txtArqEmpresa->text(), received("EM___TQ.TXT"));

    // The same path is already in the box. It is the act of picking that empties the TF box, not a
    // change of the path.
    ui::testing::queueFile(received("EM___TQ.TXT"));
    w->cmdArqEmpresa->click();
    EXPECT_EQ(w->txtArqTF->text(), "");
    EXPECT_TRUE(w->cmdNext->isEnabled());
    w->cmdNext->click();
    ASSERT_EQ(w->lblDescription[3]->text(), shown(import::kSucesso));
    EXPECT_EQ(importFolder("*tq.txt").size(), 4);
    // The TF file was no longer chosen, so the run leaves it waiting.
    EXPECT_EQ(sources(), QStringList({"TF___.TXT"}));
}

TEST_F(WizardTest, SharedProgressWindowClosesAfterTheRun)
{
    shell::InstallProgressWindow();
    receiveSampleStatement();
    import::frmImport* w = import::frmImport::showWindow();
    bool open = false;
    // Collects over all value changes: open stays true once the window was seen. The pointer is
    // tested first because the window need not exist at the first signal.
    QObject::connect(w->prgImport, &QProgressBar::valueChanged, w,
                     [&] { open = open || (shell::ProgressWindow() && shell::ProgressWindow()->isVisible()); });
    importFromWelcome(w);
    EXPECT_TRUE(open);
    // The window is hidden after the run but still exists, as the pointer is used here without a
    // test.
    EXPECT_FALSE(shell::ProgressWindow()->isVisible());
    // The progress view is shared by the whole program, so it is taken out again for the tests
    // that follow.
    progress::SetProgressView(nullptr);
}

TEST_F(WizardTest, MainWindowOpensOneWizardAndWaitsForItsImport)
{
    receiveSampleStatement();
    shell::frmVemla main;
    main.show();
    main.mnuImport->trigger();
    import::frmImport* w = import::frmImport::instance();
    ASSERT_NE(w, nullptr);
    // A widget placed in an MDI area has its QMdiSubWindow as parent, which is how the test
    // reaches the frame.
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->mdiArea(), main.mdiArea);
    EXPECT_FALSE(sub->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    shot(&main, "in-main-window");
    // A second request, this time from the toolbar, must bring back the same wizard and add no
    // subwindow.
    main.tbrVemla_ButtonClick("import");
    EXPECT_EQ(import::frmImport::instance(), w);
    EXPECT_EQ(main.mdiArea->subWindowList().size(), 1);

    bool tried = false;
    QObject::connect(w->prgImport, &QProgressBar::valueChanged, w, [&] {
        if (tried)
            return;
        // Set before the attempts to close, so a value change raised from within them does not run
        // the checks again.
        tried = true;
        EXPECT_FALSE(sub->close());
        // Closing the frame and closing the main window are both turned down, and the program must
        // not be marked as ended by the attempt.
        EXPECT_FALSE(main.close());
        EXPECT_FALSE(core::programEnded().has_value());
    });
    importFromWelcome(w);
    EXPECT_TRUE(tried);
    EXPECT_EQ(w->lblDescription[3]->text(), shown(import::kSucesso));

    // "Concluir" leaves the history window in the main window.
    w->cmdNext->click();
    flush();
    EXPECT_EQ(import::frmImport::instance(), nullptr);
    ASSERT_NE(history::frmHistory::instance(), nullptr);
    EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(history::frmHistory::instance()->parentWidget()));
}

TEST_F(WizardTest, RouterOpensOneWizardInTheHostAndConcluirRefreshesTheHistory)
{
    test::AreaHost host;
    QVector<QVariant> history;
    // A recorder takes the History request, so the argument sent by "Concluir" can be checked.
    core::router().add(core::WindowId::History, [&](const QVariant& argument) { history << argument; });
    receiveSampleStatement();

    core::router().open(core::WindowId::Import);
    core::router().open(core::WindowId::Import);
    import::frmImport* w = import::frmImport::instance();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(host.area.subWindowList().size(), 1);
    EXPECT_EQ(host.area.subWindowList()[0]->widget(), w);

    // The session knows an import is running while it runs, and only then.
    QVector<bool> importing;
    // Recording the changes in order shows more than a final state would: one switch to true, one
    // back to false and nothing between.
    QObject::connect(&core::session(), &core::Session::importingChanged, w, [&](bool on) { importing << on; });
    bool seen = false;
    QObject::connect(w->prgImport, &QProgressBar::valueChanged, w, [&] { seen = seen || core::session().importing(); });
    importFromWelcome(w);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(core::session().importing());
    EXPECT_EQ(importing, QVector<bool>({true, false}));

    w->cmdNext->click(); // "Concluir"
    flush();
    EXPECT_EQ(import::frmImport::instance(), nullptr);
    EXPECT_EQ(history, QVector<QVariant>({core::kRefreshHistory}));
    // The host is global, so none is left set for the tests that follow.
    core::SetHost(nullptr);
}

TEST_F(WizardTest, SkipChoiceIsStoredHoweverTheBoxChanges)
{
    import::frmImport* w = import::frmImport::showWindow();
    QCheckBox* box = w->chkSkip;
    // A check box toggles when the space bar is released, so both halves of the key stroke are
    // sent.
    auto key = [box](int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, " ");
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, " ");
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
    };
    // A failed ASSERT leaves only this lambda. The box then stays as it was and the check in the
    // loop reports the way by name.
    auto accessible = [box](const QString& action) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(a->actionInterface(), nullptr);
        ASSERT_TRUE(a->actionInterface()->actionNames().contains(action));
        a->actionInterface()->doAction(action);
    };
    // setChecked() emits toggled but not clicked, so the last way fails if storing the choice
    // depends on a click.
    const struct {
        const char* how;
        std::function<void()> change;
    } ways[] = {
        {"mouse", [box] { box->click(); }},
        {"space bar", [&] { key(Qt::Key_Space); }},
        {"accessibility toggle", [&] { accessible(QAccessibleActionInterface::toggleAction()); }},
        {"code", [box] { box->setChecked(!box->isChecked()); }},
    };
    for (const auto& way : ways) {
        // Each way is used twice, on and then off, which leaves the box unchecked for the next
        // way.
        for (bool on : {true, false}) {
            way.change();
            QApplication::processEvents();
            EXPECT_EQ(box->isChecked(), on) << way.how;
            EXPECT_EQ(settings::GetSetting("Settings", "ShowFirstScreen"), on ? "1" : "0") << way.how;
        }
    }
}

TEST_F(WizardTest, OpensNormalAndCentredOverAMaximisedHistory)
{
    // A user with nothing stored: the history window opens maximised.
    const QString before = core::gstrUserId;
    core::gstrUserId = "maria";
    // The stored "2" must not decide how the wizard opens. It opens normal, and closing it stores
    // "0".
    settings::SaveSetting("Coordinates/maria/frmImport", "WindowState", "2"); // as the fault left it
    {
        shell::frmVemla main;
        // Answers true at once, so "Abrir" goes on to the history window.
        main.openSettings = [] { return true; };
        main.resize(1100, 720);
        main.show();
        QApplication::processEvents();
        main.mnuOpen->trigger(); // "Abrir"
        ASSERT_NE(history::frmHistory::instance(), nullptr);
        auto* history = qobject_cast<QMdiSubWindow*>(history::frmHistory::instance()->parentWidget());
        ASSERT_NE(history, nullptr);
        ASSERT_TRUE(history->isMaximized());

        // The first opening starts from the stored "2", the second from what the first one stored
        // on closing.
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE(opening);
            main.tbrVemla_ButtonClick("import"); // "Importar"
            import::frmImport* w = import::frmImport::instance();
            ASSERT_NE(w, nullptr);
            QApplication::processEvents();
            auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(main.mdiArea->activeSubWindow(), frame);
            // By default QMdiArea hands the maximised state on to the subwindow activated next.
            // Both windows are checked, because the wizard must not take it and the history must
            // not lose it.
            EXPECT_FALSE(frame->isMaximized());
            EXPECT_TRUE(history->isMaximized()); // behind it, as it was
            // Its own size inside a caption bar and border, in the middle of the area.
            EXPECT_EQ(w->size(), w->minimumSize());
            EXPECT_EQ(w->size(), w->maximumSize());
            EXPECT_GT(frame->height(), w->height());
            EXPECT_LT(frame->width(), main.mdiArea->viewport()->width());
            const QPoint centre = main.mdiArea->viewport()->rect().center();
            // One pixel is allowed because an odd difference in size cannot be halved evenly.
            EXPECT_NEAR(frame->geometry().center().x(), centre.x(), 1);
            EXPECT_NEAR(frame->geometry().center().y(), centre.y(), 1);
            main.Form_Activate();
            EXPECT_EQ(main.Panel1->text(), "Sorbela Davonia Vidariziz [Qor]");
            if (opening == 1)
                shot(&main, "over-maximised-history");

            w->cmdCancel->click();
            flush();
            EXPECT_EQ(import::frmImport::instance(), nullptr);
            EXPECT_EQ(settings::GetSetting("Coordinates/maria/frmImport", "WindowState"), "0");
        }
        EXPECT_TRUE(history->isMaximized());
    }
    core::gstrUserId = before;
}

// The import pumps events: anything the user reaches meanwhile (a key, a window left open) that
// starts another long run is refused with the message, and the history window's buttons rest.
TEST_F(WizardTest, DuringAnImportEveryLongEntryPointRefusesAndTheHistoryButtonsRest)
{
    receiveSampleStatement();
    test::AreaHost host;
    core::router().open(core::WindowId::History);
    history::frmHistory* history = history::frmHistory::instance();
    ASSERT_NE(history, nullptr);
    // Gathered in one list so the same buttons can be checked during the run and again after it.
    const QList<QPushButton*> buttons = {history->cmdHistorico, history->cmdExcluir, history->cmdUpdate,
                                         history->cmdExportWizard, history->cmdClose};
    import::frmImport* w = import::frmImport::showWindow();

    bool tried = false;
    QObject::connect(w->prgImport, &QProgressBar::valueChanged, w, [&] {
        if (tried)
            return;
        tried = true;
        EXPECT_TRUE(core::session().busy());
        for (QPushButton* b : buttons)
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        // Messages are counted from here, so earlier ones do not enter the comparison.
        const int before = int(ui::testing::shown().size());
        history::frmPurge purge;
        purge.cmdOK_Click();            // F4 and OK
        history->cmdExcluir_Click();    // "Limpar Dados"
        history->ApplyRenamings();      // "Atualizar Dados"
        history->lsvHistory_DblClick(); // the report window
        EXPECT_FALSE(history->SendEmailTeste("1|a@b|x|y"));
        QStringList said;
        for (int i = before; i < ui::testing::shown().size(); ++i)
            said << ui::testing::shown()[i].text;
        // Five calls were made above, from the purge to the e-mail, and each must add the busy
        // message once and nothing else.
        EXPECT_EQ(said, QStringList(5, core::kBusyMessage));
    });
    importFromWelcome(w);
    EXPECT_TRUE(tried);
    // The refused calls must not disturb the import that was running.
    EXPECT_EQ(w->lblDescription[3]->text(), shown(import::kSucesso));
    EXPECT_FALSE(core::session().busy());
    for (QPushButton* b : buttons)
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    core::SetHost(nullptr);
}

// An import asked for while another run holds the program is refused: the files stay chosen.
TEST_F(WizardTest, AnImportDuringAnotherRunIsRefusedAndKeepsTheFilesChosen)
{
    receiveSampleStatement();
    import::frmImport* w = import::frmImport::showWindow();
    w->cmdNext->click();
    ASSERT_EQ(step(w), 1);
    const QString chosen = w->txtArqTransa->text();
    ASSERT_FALSE(chosen.isEmpty());
    {
        // Holds the program busy until the block ends, as another long run would.
        core::BusyGuard backup;
        ui::testing::clear();
        w->cmdNext->click();
        ASSERT_EQ(ui::testing::shown().size(), 1);
        EXPECT_EQ(ui::testing::shown()[0].text, core::kBusyMessage);
        EXPECT_EQ(step(w), 1);
        EXPECT_EQ(w->txtArqTransa->text(), chosen);
        EXPECT_EQ(sources().size(), 4);
        EXPECT_TRUE(importFolder("Vemla*.DAT").isEmpty());
    }
    // With the guard gone, the same click on the same files goes through. The refusal left nothing
    // to repair.
    w->cmdNext->click();
    ASSERT_EQ(step(w), 3);
    EXPECT_EQ(w->lblDescription[3]->text(), shown(import::kSucesso));
}
