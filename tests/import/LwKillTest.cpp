// An LW import killed (SIGKILL) at each named stage, or out of room for its files (a file-size
// limit in a child process), leaves each file whole or not at all; what was not committed then
// imports cleanly, what was committed is finished.
#include "core/Globals.h"
#include "import/LwImport.h"
#include "import/StatementDatabase.h"
#include "import/StatementWrite.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TempFile.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"
#include "tests/import/LwSample.h"
#include "tests/support/Child.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace qor;
namespace s = qor::test::lwfile;

namespace {

const QString kDone = QStringLiteral("done ");

// The records of a file large enough for its rows to take a while.
QByteArray bigFile(const std::string& date, int records, const std::string& letter = "L")
{
    std::vector<std::string> lines{s::header("123456789", date, letter)};
    for (int i = 0; i < records; ++i) {
        s::Transaction t;
        t.card = s::card(i % 97);
        t.number = "N" + std::to_string(i);
        t.holder = "PORTADOR " + std::to_string(i % 97);
        lines.push_back(s::layout1(t));
    }
    for (int i = 0; i < 5; ++i) {
        s::CardSummary c;
        c.card = s::card(i);
        lines.push_back(s::layout2(c));
    }
    lines.push_back(s::layout3({}));
    lines.push_back(s::layout4({}));
    return s::file(lines);
}

QByteArray noDueDateFile(const std::string& company)
{
    s::AccountSummary a;
    a.cycleAccount = "";
    s::AccountSummary b = a;
    b.account = "CONTA02";
    return s::file({s::header(company), s::layout1({}), s::layout3(a), s::layout3(b), s::layout4({})});
}

// Files of a folder, by name, with their bytes.
using Snapshot = QMap<QString, QByteArray>;

Snapshot snapshot(const QString& dir)
{
    Snapshot out;
    for (const QString& f : QDir(dir).entryList(QDir::Files))
        out.insert(f, test::readFile(QDir(dir).filePath(f)));
    return out;
}

void restore(const QString& dir, const Snapshot& files)
{
    for (const QString& f : QDir(dir).entryList(QDir::Files))
        QFile::remove(QDir(dir).filePath(f));
    for (auto it = files.begin(); it != files.end(); ++it)
        test::writeFile(QDir(dir).filePath(it.key()), it.value());
}

struct ChildRun {
    bool stopped = false; // reached the stage and was killed there
    QString output;
};

ChildRun runChild(const QString& app, const QString& stop, qint64 fileSizeLimit = 0)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_LW_CHILD_APP", app);
    env.insert("QOR_LW_CHILD_STOP", stop);
    env.insert("QOR_LW_CHILD_FSIZE", QString::number(fileSizeLimit));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    test::startChild(child, "LwKillChild");
    ChildRun run;
    if (!child.waitForStarted())
        return run;
    while (!run.stopped && (child.canReadLine() || child.waitForReadyRead(60000))) {
        while (child.canReadLine()) {
            const QString line = QString::fromUtf8(child.readLine()).trimmed();
            run.output += line + '\n';
            if (line == "stop " + stop) {
                child.kill(); // SIGKILL
                run.stopped = true;
                break;
            }
        }
    }
    child.waitForFinished(60000);
    run.output += QString::fromUtf8(child.readAllStandardOutput());
    return run;
}

class LwKillTest : public s::LwFixture {
protected:
    QStringList receptionFiles() const { return QDir(reception.path()).entryList(QDir::Files, QDir::Name); }
    QString indexDir() const { return QFileInfo(core::indexDbPath()).path(); }

    // As at the next start: the index opened first rolls its interrupted transaction back, then
    // the interrupted imports are finished or removed.
    void recover()
    {
        test::setReceivedDirectory(reception.path());
        test::setImportDirectory(importDir);
        db::Database index = core::openIndex();
        EXPECT_EQ(index.scalar("PRAGMA integrity_check").toString(), "ok");
        index.close();
        import::RecoverInterruptedImports(importDir);
    }

    struct State {
        int registered = 0;
        int history = 0;
        int indexSummaries = 0;
        QStringList archives;
        QStringList reception;
        QStringList databases; // the rows of each LW database, in name order
    };

    State state()
    {
        State st;
        st.registered = rows("SELECT count(*) FROM TOV_ArquivosImportados").value(0).toInt();
        st.history = rows("SELECT count(*) FROM VemlaHistory").value(0).toInt();
        st.indexSummaries = rows("SELECT count(*) FROM TB_Account_Transactions_Summary3").value(0).toInt();
        st.archives = importFolder("*.txt*");
        st.reception = receptionFiles();
        EXPECT_TRUE(importFolder("*" + import::kPendingDatabaseSuffix + "*").isEmpty());
        EXPECT_EQ(paths::TempFile::leftovers(importDir, ""), QStringList());
        for (const QString& f : importFolder("*.DAT")) {
            const QString path = QDir(importDir).filePath(f);
            db::Database d = core::openStatement(path, db::Mode::ReadOnly);
            EXPECT_EQ(d.scalar("PRAGMA integrity_check").toString(), "ok") << f.toStdString();
            QStringList all;
            for (const char* t :
                 {"TRA_Transacao", "CMR_CardMember", "EMP_Empresa", "CCO_CentroCusto", "TB_Transactions_Summary2",
                  "TB_Account_Transactions_Summary3", "TB_Overall_File_Summary4"})
                all << asText(d, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(t));
            st.databases << all.join('\n');
        }
        return st;
    }

    // Each stage of `stages` once: the child killed there; then all of the file or nothing.
    void killAtEachStage(const QString& name, const QByteArray& bytes, const QStringList& stages)
    {
        const Snapshot imports = snapshot(importDir), bd = snapshot(indexDir()), received = snapshot(reception.path());
        const State before = state();
        // The whole file, imported in this process, for comparison.
        receive(name, bytes);
        ASSERT_EQ(import::ImportaArquivosLW().descricao, "");
        const State after = state();
        ASSERT_FALSE(after.reception.contains(name));

        for (const QString& stage : stages) {
            SCOPED_TRACE(stage.toStdString());
            restore(importDir, imports);
            restore(indexDir(), bd);
            restore(reception.path(), received);
            receive(name, bytes);
            const ChildRun run = runChild(install.app(), stage);
            ASSERT_TRUE(run.stopped) << run.output.toStdString();
            recover();
            const State now = state();
            // From the commit on, the file is in: the recovery finishes it, the received file goes.
            const bool committed = !now.reception.contains(name);
            EXPECT_EQ(committed, stages.indexOf(stage) >= stages.indexOf("committed"));
            if (committed) {
                EXPECT_EQ(now.history, after.history);
                EXPECT_EQ(now.registered, after.registered);
                EXPECT_EQ(now.indexSummaries, after.indexSummaries);
                EXPECT_EQ(now.reception, after.reception);
                EXPECT_EQ(now.archives.size(), after.archives.size());
                EXPECT_EQ(now.databases, after.databases);
                continue;
            }
            EXPECT_EQ(now.history, before.history);
            EXPECT_EQ(now.registered, before.registered);
            EXPECT_EQ(now.indexSummaries, before.indexSummaries);
            EXPECT_EQ(now.archives, before.archives);
            EXPECT_EQ(now.reception, before.reception + QStringList{name});
            EXPECT_EQ(now.databases, before.databases);
            // Not committed: it imports cleanly now.
            ASSERT_EQ(import::ImportaArquivosLW().descricao, "");
            const State done = state();
            EXPECT_EQ(done.registered, after.registered);
            EXPECT_EQ(done.history, after.history);
            EXPECT_EQ(done.indexSummaries, after.indexSummaries);
            EXPECT_EQ(done.reception, after.reception);
            EXPECT_EQ(done.archives.size(), after.archives.size());
            EXPECT_EQ(done.databases, after.databases);
        }
    }
};

} // namespace

// The child: the batch of the installation named by the environment, telling each stage; at the
// stage to stop at it waits to be killed. With a file-size limit, the limit holds from the start.
static int lwKillChild()
{
    const QString app = qEnvironmentVariable("QOR_LW_CHILD_APP");
    if (app.isEmpty())
        return 2;
    platform::setInstallation(app);
    settings::resetInstallationSecrets();
    core::config().reload().orThrow(); // as every process of the program, at its start
    const QByteArray stop = qgetenv("QOR_LW_CHILD_STOP");
    const qint64 limit = qEnvironmentVariable("QOR_LW_CHILD_FSIZE").toLongLong();
    if (limit > 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{rlim_t(limit), rlim_t(limit)};
        if (setrlimit(RLIMIT_FSIZE, &r) != 0)
            return 2;
    }
    const import::LwBatchResult r = import::ImportaArquivosLW(nullptr, [&](const char* stage) {
        std::printf("at %s\n", stage);
        if (stop == stage) {
            std::printf("stop %s\n", stage);
            std::fflush(stdout);
            for (;;)
                pause();
        }
        std::fflush(stdout);
    });
    std::printf("done %s\n", r.descricao.isEmpty() ? "ok" : "failed");
    for (const auto& shown : ui::testing::shown())
        std::printf("shown %s\n", qPrintable(shown.text));
    std::fflush(stdout);
    return 0;
}
QOR_TEST_CHILD(LwKillChild, lwKillChild);

TEST_F(LwKillTest, NewDatabase)
{
    killAtEachStage("LW_NOVO.txt", bigFile("20240315", 3000), {"lines-loaded",     "database-created",
                                                               "rows-midway",      "rows-written",
                                                               "earlier-removed",  "summary2-midway",
                                                               "summary2-written", "master-rows-written",
                                                               "summary3-midway",  "summary3-written",
                                                               "summary4-written", "history-written",
                                                               "archive-copied",   "committed",
                                                               "database-named",   "received-deleted",
                                                               "archive-named",    "earlier-archives-deleted",
                                                               "renamed",          "exported"});
}

TEST_F(LwKillTest, ExistingDatabase)
{
    receive("LW_PRIMEIRO.txt", bigFile("20240312", 500));
    ASSERT_EQ(import::ImportaArquivosLW().descricao, "");
    killAtEachStage("LW_SEGUNDO.txt", bigFile("20240315", 3000),
                    {"rows-midway", "rows-written", "summary2-midway", "summary2-written", "master-rows-written",
                     "summary4-written", "archive-copied", "committed", "database-named", "received-deleted"});
}

TEST_F(LwKillTest, FileWithoutDueDate)
{
    // An earlier import of the same company, month and type, which the file replaces.
    receive("LW_ANTES.txt", noDueDateFile("123456789"));
    ASSERT_EQ(import::ImportaArquivosLW().descricao, "");
    killAtEachStage("LW_SEM.txt", noDueDateFile("123456789"),
                    {"lines-loaded", "earlier-removed", "summary3-index-midway", "summary3-index-written",
                     "history-written", "archive-copied", "committed", "received-deleted", "archive-named",
                     "earlier-archives-deleted"});
}

// Out of room while writing the database or the archive: the file stays, nothing is written.
TEST_F(LwKillTest, FullDisk)
{
    receive("LW_PRIMEIRO.txt", bigFile("20240312", 50));
    ASSERT_EQ(import::ImportaArquivosLW().descricao, "");
    const QString lw = QDir(importDir).filePath(importFolder("*_LW.DAT").value(0));
    ASSERT_TRUE(QFile::exists(lw));
    // The existing LW database made larger than the limit: new pages go past it.
    {
        db::Database d = core::openStatement(lw);
        db::Transaction t(d);
        db::Statement insert =
            d.prepare("INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_DescTransa) VALUES (?, ?)");
        for (int i = 0; i < 40000; ++i)
            insert.run(qint64(900000 + i), QString(100, QChar('A' + i % 26)));
        t.commit();
    }
    const qint64 indexSize = QFileInfo(core::indexDbPath()).size();
    const qint64 limit = std::max<qint64>(indexSize, 1 << 20) + (1 << 20);
    ASSERT_GT(QFileInfo(lw).size(), limit + (1 << 20));
    const Snapshot imports = snapshot(importDir);
    const int history = historyRows().size();

    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"database", bigFile("20240315", 20)},
        // Empty and blank lines after the data end the file: the archive copy is the large one.
        {"archive", s::file({s::header("777777777", "20240315", "U"), s::layout1({}), s::layout2({})}) + "\r\n" +
                        (QByteArray(1000, ' ') + "\r\n").repeated(int(limit / 500))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receive("LW_CHEIO.txt", c.bytes);
        const ChildRun run = runChild(install.app(), QString(), limit);
        EXPECT_TRUE(run.output.contains("done failed")) << run.output.toStdString();
        recover();
        EXPECT_EQ(receptionFiles(), QStringList{"LW_CHEIO.txt"});
        EXPECT_EQ(registerRows().size(), 1);
        EXPECT_EQ(historyRows().size(), history);
        EXPECT_EQ(snapshot(importDir).keys(), imports.keys());
        db::Database d = core::openStatement(lw, db::Mode::ReadOnly);
        EXPECT_EQ(d.scalar("PRAGMA integrity_check").toString(), "ok");
        EXPECT_EQ(d.scalar("SELECT count(*) FROM TRA_Transacao").toInt(), 40000 + 50);
        d.close();
    }
    // With room, the same file imports.
    EXPECT_EQ(import::ImportaArquivosLW().descricao, "");
    EXPECT_TRUE(receptionFiles().isEmpty());
}
