// Every long routine killed (SIGKILL) at seeded random moments, each time followed by what the
// next start does: the routine is then either finished or undone, never left half done. The
// routine runs in a child process of this test program; a first run to its end times it, and
// the kills fall anywhere in that time. QOR_KILL_COUNT sets the kills per routine (10) and
// QOR_KILL_SEED the seed, for a long run.
#include "tests/app/RandomKill.h"
#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/PendingWork.h"
#include "export/CardStatements.h"
#include "export/ExportRoutines.h"
#include "export/ExportRun.h"
#include "export/TextExportFile.h"
#include "history/FileRemoval.h"
#include "history/HistoryDelete.h"
#include "history/Purge.h"
#include "import/ImportRun.h"
#include "import/LwImport.h"
#include "import/Renaming.h"
#include "import/StatementDatabase.h"
#include "import/StatementWrite.h"
#include "masterdata/Migration.h"
#include "platform/paths/Paths.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"
#include "reception/Backup.h"
#include "tests/import/ImportRunSupport.h"
#include "tests/import/LwSample.h"
#include "tests/import/TfWriterSample.h"
#include "tests/support/Child.h"
#include "tests/support/TqSample.h"

#include <QThread>
#include <csignal>

using namespace qor;
using namespace qor::test::kill;

namespace {

// The routine named by the environment, in an installation of its own.
static int randomKillRoutine()
{
    // The order counts: the installation is named first, then its secrets are reset, and the
    // configuration is reloaded last, so that it comes from the installation the routine will work
    // on.
    platform::setInstallation(qEnvironmentVariable("QOR_KILL_APP"));
    settings::resetInstallationSecrets();
    core::config().reload().orThrow();
    const QString routine = qEnvironmentVariable("QOR_KILL_ROUTINE");
    // Killed right after the commit, before any of the work that follows it.
    if (qEnvironmentVariable("QOR_KILL_STAGE") == "committed") {
        // Qualified: a statement that begins with "import" reads as a module import to the formatter.
        qor::import::testing::setWriteStageHook([](import::WriteStage s, db::Database*) {
            // SIGKILL cannot be caught: no destructor runs and no buffer is flushed, so the next
            // start finds only what the commit had already put on disk. Other stages pass through
            // the hook unchanged.
            if (s == import::WriteStage::Committed)
                ::raise(SIGKILL);
        });
        exporting::testing::setStageHook([](exporting::ExportStage s) {
            if (s == exporting::ExportStage::Committed)
                ::raise(SIGKILL);
        });
        masterdata::testing::setMigrationStageHook([](masterdata::MigrationStage s) {
            if (s == masterdata::MigrationStage::Committed)
                ::raise(SIGKILL);
        });
        // This hook is told no stage, so the child dies the first time a file batch is recorded.
        // It is set only for the "committed" runs; a randomly timed run has no hooks at all.
        exporting::testing::setFileBatchRecordedHook([] { ::raise(SIGKILL); });
    }
    if (routine == "import") {
        // An empty descricao means that the import reported no error. As for most routines here,
        // that becomes exit code 0 and a reported error becomes 1.
        const import::AutoSelection s = import::SelecionaArquivosRecebidos(core::config().receivedDirectory());
        return import::ImportaArquivos(s.files).descricao.isEmpty() ? 0 : 1;
    }
    if (routine == "lw")
        return import::ImportaArquivosLW().descricao.isEmpty() ? 0 : 1;
    if (routine == "export") {
        exporting::ExportRequest r;
        r.layout = QString::fromUtf8("Padrão");
        r.folder = qEnvironmentVariable("QOR_KILL_FOLDER");
        r.fileName = "saida.txt";
        r.dateFormat = 1;
        r.currencyFormat = 1;
        r.statement = qEnvironmentVariable("QOR_KILL_STATEMENT");
        return exporting::ExportNow(r).status == exporting::ExportStatus::Completed ? 0 : 1;
    }
    if (routine == "exp") // what the scheduler starts: Qor_Corp EXP
        return exporting::RunUnattendedExport();
    if (routine == "cards") {
        exporting::CardStatementFiles f;
        // The statement's name is used twice: made into a path here to open the database, and
        // passed as it stands as the last member of the query below.
        f.database = exporting::StatementDatabasePath(qEnvironmentVariable("QOR_KILL_STATEMENT"));
        f.key = core::modelKey();
        // The LEFT JOIN keeps a card without transactions as one row whose TRA_ columns are null,
        // while the INNER JOIN drops a card that has no EMP_Empresa row. The ORDER BY keeps the
        // rows of one holder, card and currency together, and TRA_Id settles the order of
        // transactions of the same date.
        f.query = {"SELECT CMR_NomePortador, CMR_CardMember.CMR_NumCartaoGasto AS CMR_NumCartaoGasto,"
                   " CMR_CentroDeCusto, CMR_RegFunc, TRA_DtTransa, TRA_DescTransa, TRA_ValTransa, TRA_SinalTransa,"
                   " TRA_CodMoeda, TRA_IndGasto, EMP_SaldoAntR, EMP_SaldoAntUSD, EMP_SaldoPagarR, EMP_SaldoPagarUSD,"
                   " EMP_SinalSaldoAntR, EMP_SinalSaldoAntUSD, EMP_SinalSaldoPagarR, EMP_SinalSaldoPagarUSD"
                   " FROM CMR_CardMember LEFT JOIN TRA_Transacao ON CMR_CardMember.CMR_NumCartaoGasto ="
                   " TRA_Transacao.TRA_NumCartaoGasto INNER JOIN EMP_Empresa ON CMR_CardMember.CMR_NumCartaoGasto ="
                   " EMP_Empresa.EMP_NumCartaoPrinc ORDER BY CMR_NomePortador, CMR_CardMember.CMR_NumCartaoGasto,"
                   " TRA_CodMoeda, TRA_DtTransa, TRA_Id",
                   {},
                   qEnvironmentVariable("QOR_KILL_STATEMENT")};
        // The folder is given with its closing slash here, unlike the folder of the export request
        // above.
        f.folder = qEnvironmentVariable("QOR_KILL_FOLDER") + '/';
        return exporting::WriteCardStatements(f).isEmpty() ? 0 : 1;
    }
    if (routine == "backup")
        return reception::MakeBKP() == reception::BackupEnd::Done ? 0 : 1;
    if (routine == "migration") {
        masterdata::MigrationInput in;
        // The code is read from the secrets reset at the top of this function, so that reset must
        // stay ahead of this branch.
        in.accessCode = settings::installationSecret(settings::kMigrationAccessCode);
        in.oldIndex = qEnvironmentVariable("QOR_KILL_OLD_INDEX");
        in.oldFolder = qEnvironmentVariable("QOR_KILL_FOLDER");
        return masterdata::MigrateOldInstallation(in).ok() ? 0 : 1;
    }
    if (routine == "delete")
        return history::DeleteStatement(core::config().importDirectory(), qEnvironmentVariable("QOR_KILL_STATEMENT"))
                       .error.isEmpty()
                   ? 0
                   : 1;
    if (routine == "renaming") {
        // The update's outcome is not turned into an exit code: the parent judges it by counting
        // the renamed cards in the statement.
        qor::import::AtualizaCadastros(qEnvironmentVariable("QOR_KILL_STATEMENT"));
        return 0;
    }
    // The range from 2000 to 2100 takes in the statements the test imports today, so a finished
    // purge leaves none of them. The Purge test relies on this when it accepts no count between
    // none and two.
    if (routine == "purge")
        return history::PurgeImportedData(core::config().importDirectory(), QDate(2000, 1, 1), QDate(2100, 1, 1))
                       .error.isEmpty()
                   ? 0
                   : 1;
    // A routine name that matches no branch ends with 127, apart from the 0 and 1 of a routine
    // that ran.
    return 127;
}
QOR_TEST_CHILD(RandomKillRoutine, randomKillRoutine);

// ---- imports ------------------------------------------------------------------------------------

class ImportKill : public test::ImportRunFixture {
protected:
    QStringList statements() const { return importFolder("Vemla*.DAT"); }
    // Sorted by name, so that two listings taken at different moments can be compared directly.
    // Hidden files are not listed; leftovers() is asked about the remains of a killed run.
    QStringList receptionFiles() const { return QDir(reception.path()).entryList(QDir::Files, QDir::Name); }
    void noLeftovers()
    {
        EXPECT_EQ(leftovers(importDir), QStringList());
        EXPECT_EQ(leftovers(reception.path()), QStringList());
    }
};

TEST_F(ImportKill, TqImport)
{
    // Counts the statements written to the reception folder, not the runs. A run that was undone
    // leaves its files there, and the next one tries the same files again without raising the
    // count.
    int round = 0;
    const auto prepare = [&] {
        // New files are written only once the last ones have been taken. The number passed differs
        // each time, 100001 in round 1 and 100002 in round 2, so each round brings a statement of
        // its own.
        if (receptionFiles().isEmpty())
            test::tq::writeLargeStatement(reception.path(), 6000, 300,
                                          QString::number(100000 + ++round).rightJustified(6, '0'));
    };
    const auto check = [&] {
        noLeftovers();
        // register rows = statement databases = history rows (four each), every archive there
        const QStringList registered = rows("SELECT TOV_ArquivoGerado FROM TOV_ArquivosImportados");
        // The sets show that both sides name the same files, but a set hides duplicates. The
        // comparison of sizes after it catches a statement registered twice.
        EXPECT_EQ(asSet(registered), asSet(statements()));
        EXPECT_EQ(registered.size(), statements().size());
        // Both columns are joined into one string for each row and taken apart again below with
        // section(): the archive before the bar, the generated statement after it.
        const QStringList history = rows("SELECT NomeArquivo || '|' || NomeArquivoGerado FROM VemlaHistory");
        EXPECT_EQ(history.size(), 4 * registered.size());
        QSet<QString> named;
        for (const QString& h : history) {
            const QString archive = h.section('|', 0, 0);
            named << h.section('|', 1);
            EXPECT_TRUE(!archive.isEmpty() && QFileInfo(QDir(importDir).filePath(archive)).isFile()) << h.toStdString();
        }
        // No history row may name an unregistered statement, and no registered statement may be
        // without history.
        EXPECT_EQ(named, asSet(registered));
        // An archive on disk that no history row accounts for makes these counts differ.
        EXPECT_EQ(importFolder("*tq.txt").size(), history.size());
        // the received files all there or all archived, and only the last round's unfinished
        const int left = int(receptionFiles().size());
        // One statement arrives as four files. One, two or three left would mean that the run
        // stopped while archiving and the start after it did not finish the work.
        EXPECT_TRUE(left == 0 || left == 4) << receptionFiles().join(' ').toStdString();
        // Each round's statement is either registered or still waiting, never both or neither. In
        // round 3 with four files left, two are registered and 2 + 1 = 3; with none left, all
        // three are.
        EXPECT_EQ(registered.size() + (left == 4 ? 1 : 0), round);
    };
    killRepeatedly(install.app(), "import", {}, prepare, check);
}

// The states the kills found before: killed after the commit, the import is finished by the
// next start (history rows, archives, received files gone) and the same files are not refused.
TEST_F(ImportKill, TqImportKilledRightAfterItsCommitIsFinished)
{
    test::tq::writeLargeStatement(reception.path(), 500, 50);
    const QStringList received = receptionFiles();
    // A true result means that the child was killed. The -1 asks for no timed kill, so the death
    // comes from the hook at the commit.
    ASSERT_TRUE(runRoutine(install.app(), "import", {{"QOR_KILL_STAGE", "committed"}}, -1));
    // This pins the state between commit and recovery: the received files are untouched and the
    // history is still empty. If the import did this work before its commit, the recovery below
    // would have nothing to prove.
    EXPECT_EQ(receptionFiles(), received);
    EXPECT_TRUE(rows("SELECT * FROM VemlaHistory").isEmpty());
    recoverAsAtStart();
    noLeftovers();
    EXPECT_EQ(statements().size(), 1);
    EXPECT_EQ(rows("SELECT count(*) FROM TOV_ArquivosImportados"), QStringList{"1"});
    // The subquery counts only history rows that point to the registered statement, so rows
    // written under another name would not make up the four.
    EXPECT_EQ(rows("SELECT count(*) FROM VemlaHistory WHERE NomeArquivoGerado IN"
                   " (SELECT TOV_ArquivoGerado FROM TOV_ArquivosImportados)"),
              QStringList{"4"});
    EXPECT_EQ(importFolder("*tq.txt").size(), 4);
    EXPECT_EQ(receptionFiles(), QStringList());
}

TEST_F(ImportKill, TfImportIntoAnExistingStatement)
{
    int round = 0;
    const auto prepare = [&] {
        // A file left by an undone run is tried again as it is; only an empty reception folder
        // gets a new one.
        if (!receptionFiles().isEmpty())
            return;
        QList<QByteArray> spends;
        for (int i = 0; i < 4000; ++i) {
            test::tf::Spend s;
            s.card = test::tq::cardNumber(i % 50);
            // The round shifts the amounts, so two files never carry the same series: i = 5 gives
            // 105 in the first file and 112 in the second, padded to 13 digits. The round is
            // raised only when the file is named, so TF_1.TXT holds the spends of "LOJA 0".
            s.amount = QString::number(100 + i + round * 7).rightJustified(13, '0');
            s.establishment = QStringLiteral("LOJA %1").arg(round);
            spends << s.line();
        }
        test::tf::writeTf(received(QStringLiteral("TF_%1.TXT").arg(++round)), test::tf::Account(), spends);
    };
    const auto check = [&] {
        noLeftovers();
        // However many files have come in, they share one statement database. A second one would
        // mean that a file had opened a statement of its own instead of joining the existing one.
        EXPECT_EQ(statements().size(), 1);
        // The register has one row for each file here, not for each database, so it is compared
        // with the archives and the rounds and not with statements().
        const int registered = rows("SELECT count(*) FROM TOV_ArquivosImportados").value(0).toInt();
        EXPECT_EQ(importFolder("TF_*.txt").size(), registered);
        const int left = int(receptionFiles().size());
        EXPECT_LE(left, 1);
        // With round 4 and one file still waiting, three must be registered. A file both
        // registered and waiting, or lost from both places, breaks the sum.
        EXPECT_EQ(registered + left, round);
        for (const QString& s : statements()) {
            // The kill may have struck while this database, already holding earlier imports, was
            // being written. It is opened read-only, so that the check itself writes nothing to
            // it.
            db::Database d = core::openStatement(QDir(importDir).filePath(s), db::Mode::ReadOnly);
            EXPECT_EQ(d.scalar("PRAGMA integrity_check").toString(), "ok");
        }
    };
    killRepeatedly(install.app(), "import", {}, prepare, check);
}

class LwKill : public test::lwfile::LwFixture {};

TEST_F(LwKill, LwImport)
{
    namespace s = qor::test::lwfile;
    std::vector<std::string> lines{s::header("123456789", "20240315", "L")};
    for (int i = 0; i < 6000; ++i) {
        s::Transaction t;
        t.card = s::card(i % 97);
        t.number = "N" + std::to_string(i);
        t.holder = "PORTADOR " + std::to_string(i % 97);
        lines.push_back(s::layout1(t));
    }
    lines.push_back(s::layout3({}));
    lines.push_back(s::layout4({}));
    const QByteArray bytes = s::file(lines);
    const auto receptionFiles = [&] { return QDir(reception.path()).entryList(QDir::Files); };
    // The same file received again replaces its earlier import, all or nothing.
    const auto prepare = [&] {
        // The name and the bytes are the same each time, so from the second import on there is an
        // earlier one to replace.
        if (receptionFiles().isEmpty())
            receive("CLIENTE_LW.TXT", bytes);
    };
    const auto check = [&] {
        EXPECT_EQ(leftovers(importDir), QStringList());
        EXPECT_EQ(leftovers(reception.path()), QStringList());
        const QStringList registered = rows("SELECT TOV_ArquivoGerado FROM TOV_ArquivosImportados");
        // The count stays at one however many times the file was taken. None would mean that the
        // old import was removed without the new one in place, two that the new one was added
        // beside it.
        EXPECT_EQ(registered.size(), 1);
        EXPECT_EQ(asSet(registered), asSet(importFolder("Vemla*.DAT")));
        const QStringList archives = rows("SELECT NomeArquivo FROM VemlaHistory");
        EXPECT_EQ(archives.size(), 1);
        EXPECT_EQ(asSet(archives), asSet(importFolder("*.txt")));
    };
    killRepeatedly(install.app(), "lw", {}, prepare, check);
}

// ---- history: deletion and purge ---------------------------------------------------------------

class HistoryKill : public ImportKill {
protected:
    // Shared by all imports of one test, so that each statement made by importOne() gets a number
    // of its own, from 200001 up.
    int round = 0;
    void importOne()
    {
        // Statement names tell the second of their import: one import per second.
        QThread::msleep(1000 - QTime::currentTime().msec());
        test::tq::writeLargeStatement(reception.path(), 3000, 200,
                                      QString::number(200000 + ++round).rightJustified(6, '0'));
        const import::AutoSelection s = import::SelecionaArquivosRecebidos(reception.path());
        // ASSERT_EQ returns only from this function, not from the test, so importTwo() has to ask
        // for the failure itself.
        ASSERT_EQ(import::ImportaArquivos(s.files).descricao, "") << ui::testing::shownTexts().join('\n').toStdString();
    }
    void importTwo()
    {
        // Only what the last run removed is imported again: one statement after a deletion, two
        // after a purge, none after an undone run. Without the HasFatalFailure() test, an import
        // that keeps failing would loop here forever.
        while (statements().size() < 2 && !HasFatalFailure())
            importOne();
    }
    // Register rows = statement databases; the archives their history rows name are there. (The
    // history of a deleted statement stays, its archives go.)
    void consistent()
    {
        noLeftovers();
        const QStringList registered = rows("SELECT TOV_ArquivoGerado FROM TOV_ArquivosImportados");
        EXPECT_EQ(registered.size(), statements().size());
        EXPECT_EQ(asSet(registered), asSet(statements()));
        int archives = 0;
        for (const QString& h : rows("SELECT NomeArquivo || '|' || NomeArquivoGerado FROM VemlaHistory")) {
            // A row whose statement is no longer registered belongs to a deleted one, and its
            // archive is not expected on disk.
            if (!registered.contains(h.section('|', 1)))
                continue;
            ++archives;
            EXPECT_TRUE(QFileInfo(QDir(importDir).filePath(h.section('|', 0, 0))).isFile()) << h.toStdString();
        }
        EXPECT_EQ(archives, 4 * registered.size());
        // An archive that outlived its deleted statement would show here as one file too many.
        EXPECT_EQ(importFolder("*tq.txt").size(), archives);
    }
};

TEST_F(HistoryKill, Deletion)
{
    const auto prepare = [&] {
        importTwo();
        // Chosen anew for each run, since the last one may have deleted the statement named
        // before. It goes through this process's environment, which the child inherits, because
        // the map given to killRepeatedly() is fixed before the first import.
        qputenv("QOR_KILL_STATEMENT", statements().value(0).toUtf8());
    };
    killRepeatedly(install.app(), "delete", {}, prepare, [&] { consistent(); });
}

TEST_F(HistoryKill, Purge)
{
    killRepeatedly(
        install.app(), "purge", {}, [&] { importTwo(); },
        [&] {
            consistent();
            // everything in the days purged, or nothing
            const int n = int(statements().size());
            // One statement left would mean that the purge stopped between the two. consistent()
            // alone would not notice, since a single remaining statement can be in perfect order.
            EXPECT_TRUE(n == 0 || n == 2) << n;
        });
}

// ---- renaming update ----------------------------------------------------------------------------

TEST_F(ImportKill, RenamingUpdate)
{
    constexpr int kCards = 30000;
    // The same name without its extension stands in CDM_File of the renaming rows below; change
    // both together.
    const QString name = QStringLiteral("Vemla0011612202610151020261220.DAT");
    QString path;
    ASSERT_EQ(import::createStatementDatabase(importDir, name, &path), "");
    {
        // Both databases are closed at the end of this block, before a child opens them. Each has
        // its own transaction, so the 30000 rows on each side go in with one commit.
        db::Database st = core::openStatement(path);
        db::Database index = core::openIndex();
        st.begin();
        index.begin();
        db::Statement card = st.prepare("INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoGasto,"
                                        " CMR_NomePortador, CMR_Indicador_F_E) VALUES (123, ?, ?, 'F')");
        db::Statement renaming = index.prepare("INSERT INTO CDM_CardMember (CDM_IdOld, CDM_NomeOld, CDM_NomeNew,"
                                               " CDM_File) VALUES (?, ?, ?, 'Vemla0011612202610151020261220')");
        for (int i = 0; i < kCards; ++i) {
            const qint64 number = 376600000000000 + i;
            card.execute({number, QStringLiteral("VELHO %1").arg(i)});
            // Card 376600000000007 is "VELHO 7" in the statement, and its renaming row turns that
            // into "NOVO 7". Every card has such a row, so a finished update changes all 30000.
            renaming.execute({number, QStringLiteral("VELHO %1").arg(i), QStringLiteral("NOVO %1").arg(i)});
        }
        st.commit();
        index.commit();
    }
    qputenv("QOR_KILL_STATEMENT", name.toUtf8());
    const auto renamed = [&] {
        db::Database st = core::openStatement(path, db::Mode::ReadOnly);
        return st.scalar("SELECT count(*) FROM CMR_CardMember WHERE CMR_NomePortador LIKE 'NOVO %'").toInt();
    };
    const auto prepare = [&] {
        db::Database st = core::openStatement(path);
        // Rebuilds the old names from the card numbers: 376600000000007 - 376600000000000 = 7
        // gives "VELHO 7", which again matches CDM_NomeOld. The parentheses are needed, since ||
        // binds tighter than the minus sign in SQLite.
        st.exec("UPDATE CMR_CardMember SET CMR_NomePortador = 'VELHO ' || (CMR_NumCartaoGasto - 376600000000000)");
    };
    killRepeatedly(install.app(), "renaming", {}, prepare, [&] {
        noLeftovers();
        const int n = renamed();
        EXPECT_TRUE(n == 0 || n == kCards) << n;
    });
}

// ---- backup -------------------------------------------------------------------------------------

class BackupKill : public test::ImportRunFixture {};

TEST_F(BackupKill, Backup)
{
    const QString backups = install.path("BKP");
    {
        db::Database d = core::openIndex();
        // The folder is stored in the index database, where the child finds it when it reloads its
        // configuration at the start.
        d.exec("UPDATE cfg_config SET cfg_bkp_storage_directory = ?", {backups});
    }
    // The import folder: statement databases and text files.
    for (int i = 0; i < 4; ++i) {
        // Each text file is 4 << 20 = 4194304 bytes of one letter, a size the check below looks
        // for in every copy.
        test::writeFile(QDir(importDir).filePath(QStringLiteral("Ga%1tq.txt").arg(i)), QByteArray(4 << 20, 'a' + i));
        const QString st = QDir(importDir).filePath(QStringLiteral("Vemla%1.DAT").arg(i));
        QFile::copy(core::modelDbPath(), st);
        db::Database d = core::openStatement(st);
        d.exec("CREATE TABLE filler (x BLOB)");
        d.exec("INSERT INTO filler VALUES (zeroblob(2000000))");
    }
    QSet<QString> expected;
    for (const QString& f : QDir(importDir).entryList(QDir::Files))
        expected << f;
    const auto prepare = [] {
        QThread::msleep(1000); // a new second: a new dated folder
    };
    // This must hold after a killed run as well as after a finished one: each visible dated folder
    // is a complete backup. With no such folder the loop checks nothing, which is the undone case.
    const auto check = [&] {
        // No hidden folder of a killed run survives the start after it.
        EXPECT_EQ(leftovers(backups), QStringList());
        for (const QString& f : QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            SCOPED_TRACE(f.toStdString());
            const QString folder = QDir(backups).filePath(f);
            db::Database copy = db::Database::open(folder + "/VemlaIndex.dat", core::indexKey(), db::Mode::ReadOnly);
            EXPECT_EQ(copy.scalar("PRAGMA integrity_check").toString(), "ok");
            // Hidden files are listed too, so a partly copied file under a hidden name inside a
            // visible backup makes the sets differ.
            const QStringList files = QDir(folder + "/IMPORTADOS").entryList(QDir::Files | QDir::Hidden);
            EXPECT_EQ(asSet(files), expected);
            for (const QString& name : files) {
                if (name.endsWith(".txt")) {
                    EXPECT_EQ(QFileInfo(folder + "/IMPORTADOS/" + name).size(), 4 << 20);
                }
            }
        }
    };
    killRepeatedly(install.app(), "backup", {}, prepare, check);
    // The next backup removes what a killed one left.
    prepare();
    // False here means that the child reached its end without being killed, so a finished backup
    // is certain to exist for the checks that follow.
    ASSERT_FALSE(runRoutine(install.app(), "backup", {}, -1));
    EXPECT_EQ(leftovers(backups), QStringList());
    // Dated folders completed by earlier rounds must be gone as well, leaving only the one just
    // made. The last check() therefore has a folder to look into.
    EXPECT_EQ(QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    check();
}

// ---- migration ----------------------------------------------------------------------------------

class MigrationKill : public test::ImportRunFixture {};

TEST_F(MigrationKill, Migration)
{
    // A plain older installation: its index and seven files.
    QTemporaryDir old;
    const QString oldIndex = old.filePath("BD/VemlaIndex.DAT");
    const QString oldFolder = old.filePath("IMPORTADOS");
    QDir().mkpath(old.filePath("BD"));
    QDir().mkpath(oldFolder);
    {
        db::Database d = db::Database::open(oldIndex, db::Key(), db::Mode::Create);
        d.begin();
        d.execScript(QString::fromUtf8(test::readFile(QStringLiteral(QOR_SOURCE_DIR "/schema/index.sql"))));
        // This row serves as the marker: check() looks for a row of this table in the current
        // index to tell whether the old data was taken over.
        d.exec("INSERT INTO AIM_ArquivosImportados VALUES (1, '2019-01-02 00:00:00', 'ARQ001.TXT', NULL)");
        d.commit();
    }
    QStringList files;
    // writeFile() gives back the path, so `files` collects the originals for the later comparison.
    // The .DAT files are plain filler, 3 MiB of one letter each, and not databases.
    for (int i = 0; i < 5; ++i)
        files << test::writeFile(QDir(oldFolder).filePath(QStringLiteral("Vemla00%1.DAT").arg(i)),
                                 QByteArray(3 << 20, 'a' + i));
    files << test::writeFile(QDir(oldFolder).filePath("0001tq.txt"), QByteArray(1 << 20, 'x'))
          << test::writeFile(QDir(oldFolder).filePath("0002tq.txt"), QByteArray(1 << 20, 'y'));
    const QString pristine = old.filePath("current.pristine");
    // Taken before the first run, so that every later run can start from an index without the
    // migrated row.
    ASSERT_TRUE(QFile::copy(core::indexDbPath(), pristine));

    // Each run starts from the installation as it was.
    const auto prepare = [&] {
        // QFile::copy() does not overwrite an existing file, so the index has to be removed before
        // the pristine one is put back.
        QFile::remove(core::indexDbPath());
        QFile::copy(pristine, core::indexDbPath());
        // Hidden files are removed too; otherwise copies not yet given their names would pass from
        // one run to the next.
        for (const QString& f : QDir(importDir).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(QDir(importDir).filePath(f));
    };
    const auto check = [&] {
        EXPECT_EQ(leftovers(importDir), QStringList());
        const bool taken = !rows("SELECT 1 FROM AIM_ArquivosImportados").isEmpty();
        const QStringList copied = QDir(importDir).entryList(QDir::Files);
        // The index decides which of the two states is expected: without the migrated row no file
        // may be there, and with it all seven must be, byte for byte the same as the originals.
        if (!taken) {
            EXPECT_EQ(copied, QStringList());
        } else {
            EXPECT_EQ(copied.size(), files.size());
            for (const QString& f : files)
                EXPECT_EQ(test::readFile(QDir(importDir).filePath(QFileInfo(f).fileName())), test::readFile(f));
        }
        // Never without the administrator.
        EXPECT_EQ(rows("SELECT count(*) FROM VemlaUser WHERE UserID = '111'"), QStringList{"1"});
    };
    const QMap<QString, QString> values{{"QOR_KILL_OLD_INDEX", oldIndex}, {"QOR_KILL_FOLDER", oldFolder}};
    killRepeatedly(install.app(), "migration", values, prepare, check);

    // Killed right after its commit: the next start gives the copies their names, and the run
    // counts as done.
    prepare();
    QMap<QString, QString> atCommit = values;
    atCommit.insert("QOR_KILL_STAGE", "committed");
    ASSERT_TRUE(runRoutine(install.app(), "migration", atCommit, -1));
    // The listing leaves out hidden files. The index has already taken the data over, but no copy
    // bears its final name yet, so check() would fail if it ran before the recovery.
    EXPECT_EQ(QDir(importDir).entryList(QDir::Files), QStringList());
    recoverAsAtStart();
    check();
    // check() also accepts a migration that was undone. After the commit only the finished state
    // is right, so the seven files are asked for by count.
    EXPECT_EQ(QDir(importDir).entryList(QDir::Files).size(), files.size());

    // The target is the final name of the first file, Vemla000.DAT. The first function brings the
    // installation back to the moment after the commit, with the copies still unnamed; the second
    // demands the finished state, again with the count that rules out an undone run.
    renameWaitsForItsTarget(
        importDir, QDir(importDir).filePath(QFileInfo(files.first()).fileName()),
        [&] {
            prepare();
            ASSERT_TRUE(runRoutine(install.app(), "migration", atCommit, -1));
        },
        [&] {
            check();
            EXPECT_EQ(QDir(importDir).entryList(QDir::Files).size(), files.size());
        });
}

} // namespace
