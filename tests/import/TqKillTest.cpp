// A TQ import killed (SIGKILL) while it writes leaves the installation as it was; the same
// statement then imports cleanly.
#include "core/Databases.h"
#include "core/Globals.h"
#include "import/StatementReaders.h"
#include "import/TqWriter.h"
#include "platform/paths/Paths.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TqSample.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <thread>

using namespace qor;

namespace {

// Large enough for a write to outlast the kill delays below. The same number makes the progress
// line the transactions point waits for, "P 0 80001", and is the row count expected after a
// committed kill.
constexpr int kTransactions = 80000;
constexpr int kCards = 8000;

ImportFiles filesIn(const QString& dir)
{
    ImportFiles f;
    f.empresa = dir + "/EM___TQ.TXT";
    f.centroCusto = dir + "/CU___TQ.TXT";
    f.cardMember = dir + "/ME___TQ.TXT";
    f.transacoes = dir + "/GA___TQ.TXT";
    return f;
}

} // namespace

// The child: imports the statement named by the environment, telling each progress step.
TEST(TqKillChild, DISABLED_Import)
{
    // The parent passes everything in the environment, because gtest reads the command line;
    // started without it, the child stops at the next assertion.
    const QString app = qEnvironmentVariable("QOR_TQ_CHILD_APP");
    ASSERT_FALSE(app.isEmpty());
    platform::setInstallation(app);
    settings::resetInstallationSecrets();
    gstrImportDirectory = qEnvironmentVariable("QOR_TQ_CHILD_IMPORT");
    const ImportFiles files = filesIn(qEnvironmentVariable("QOR_TQ_CHILD_FILES"));
    ImportTables tables;
    ASSERT_EQ(LeArquivosImportacao(files, tables), "");
    // Tells the parent that the files are read and the save comes next. Stdout is a pipe here and
    // so fully buffered: without the flush the lines would arrive in late blocks and the kill
    // points would be missed.
    std::puts("read");
    std::fflush(stdout);
    TqSaveOptions options;
    // The parent compares these lines as whole strings, such as "P 21 21", so the format must
    // change on both sides together.
    options.progress = [](int value, int maximum) {
        std::printf("P %d %d\n", value, maximum);
        std::fflush(stdout);
    };
    const TqSaveResult r = SaveDataCorporate(tables, files, options);
    // Printed after a failed save too; the parent then sees "done" without a register row and its
    // committed check fails.
    std::printf("done %s\n", qPrintable(r.error));
    std::fflush(stdout);
}

// The six kills hit one installation in turn, and what an uncommitted one leaves in the import
// directory stays there for the next child and for the final import.
TEST(TqKill, KilledWhileWritingLeavesNothingBehind)
{
    test::TempInstall install;
    QTemporaryDir src;
    const QString importDir = install.path("\\IMPORTADOS");
    const test::tq::Paths p = test::tq::writeLargeStatement(src.path(), kTransactions, kCards);
    const ImportFiles files = filesIn(src.path());

    // The register knows one of the statement's cards (older renewal) and one other card.
    {
        db::Database index = openIndex();
        index.exec("INSERT INTO Vidariziz (CMR_NumCartaoGasto, CMR_NomePortador, CMR_DtRenovacao) VALUES"
                   " (?, 'ANTIGO', '2024-01-01 00:00:00'), (376699999999999, 'OUTRO', '2024-05-01 00:00:00')",
                   {test::tq::cardNumber(0).toLongLong()});
    }
    const QString indexPath = indexDbPath();
    // The inserting connection is closed by now, so the copy holds the starting register. It is
    // put back after a kill that came too late to stop the commit.
    const QString pristine = src.filePath("index.pristine");
    ASSERT_TRUE(QFile::copy(indexPath, pristine));
    QString registerBefore;
    {
        db::Database index = openIndex();
        registerBefore = test::tq::rowsText(index, "SELECT * FROM Vidariziz ORDER BY rowid");
    }

    const QString lastCostCentre = QStringLiteral("P 21 21"); // header and 20 cost centres
    struct Point {
        const char* name;
        std::function<bool(const QString&)> at;
        // Milliseconds from seeing the line to the kill, so that it lands inside a step. The last
        // two points wait for the same line and differ only here: 0 falls at the index work, 150
        // near the commit.
        int delayMs;
    } points[] = {
        {"creating the database", [](const QString& l) { return l == "read"; }, 0},
        {"card members", [](const QString& l) { return l == QString("P 0 %1").arg(kCards + 1); }, 30},
        {"companies", [](const QString& l) { return l == "P 0 3"; }, 0},
        {"transactions", [](const QString& l) { return l == QString("P 0 %1").arg(kTransactions + 1); }, 40},
        {"indexes", [&](const QString& l) { return l == lastCostCentre; }, 0},
        {"commit", [&](const QString& l) { return l == lastCostCentre; }, 150},
    };
    for (const Point& point : points) {
        SCOPED_TRACE(point.name);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QOR_TQ_CHILD_APP", install.app());
        env.insert("QOR_TQ_CHILD_IMPORT", importDir);
        env.insert("QOR_TQ_CHILD_FILES", src.path());
        child.setProcessEnvironment(env);
        // The child is this same test binary; the filter picks the one disabled test, which an
        // ordinary run skips.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_filter=TqKillChild.DISABLED_Import"});
        ASSERT_TRUE(child.waitForStarted());
        bool killed = false, finished = false;
        // Buffered lines are tried first, since waitForReadyRead waits for new data and would sit
        // out its minute on lines already received. Silence or the child's end leaves the loop
        // with killed still false.
        while (!killed && (child.canReadLine() || child.waitForReadyRead(60000))) {
            while (child.canReadLine()) {
                const QString line = QString::fromUtf8(child.readLine()).trimmed();
                finished = finished || line.startsWith("done");
                if (point.at(line)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(point.delayMs));
                    child.kill(); // SIGKILL
                    killed = true;
                    break;
                }
            }
        }
        child.waitForFinished(60000);
        ASSERT_TRUE(killed);
        // Lines the child printed during the delay are still unread; a "done" among them counts as
        // finished as well.
        finished = finished || child.readAll().contains("done");

        // As at the next start: the first writer to open the index rolls its journal back.
        db::Database index = openIndex();
        EXPECT_EQ(index.scalar("PRAGMA integrity_check").toString(), "ok");
        const int registered = index.scalar("SELECT count(*) FROM TOV_ArquivosImportados").toInt();
        // A kill right after the commit may come before the rename or the final output line: the
        // register row tells whether the statement was committed.
        const bool committed = registered == 1;
        EXPECT_TRUE(committed || !finished);
        const QStringList written = paths::listFiles(importDir, {"Vemla*.DAT", "Vemla*.importando"});
        if (committed) {
            // One file under either name: the kill may fall between the commit and the rename.
            ASSERT_EQ(written.size(), 1);
        } else {
            EXPECT_EQ(registered, 0);
            EXPECT_EQ(test::tq::rowsText(index, "SELECT * FROM Vidariziz ORDER BY rowid"), registerBefore);
            const QStringList shown = paths::listFiles(importDir, {"Vemla*.DAT"});
            EXPECT_TRUE(shown.isEmpty()) << shown.join(' ').toStdString();
        }
        // A leftover of an uncommitted save must also open as a sound database, but its number of
        // rows is left open.
        for (const QString& f : written) {
            db::Database statement = openStatement(QDir(importDir).filePath(f));
            EXPECT_EQ(statement.scalar("PRAGMA integrity_check").toString(), "ok") << f.toStdString();
            if (committed) {
                EXPECT_EQ(statement.scalar("SELECT count(*) FROM TRA_Transacao").toInt(), kTransactions);
            }
        }
        index.close();

        if (committed) { // start the next point from the same installation
            // Without this reset the next committed kill would find two register rows, and the
            // test for exactly one would take it for uncommitted.
            for (const QString& f : QDir(importDir).entryList(QDir::Files))
                QFile::remove(QDir(importDir).filePath(f));
            QFile::remove(indexPath);
            ASSERT_TRUE(QFile::copy(pristine, indexPath));
        }
    }

    // The same statement imports cleanly; whatever a killed run left is cleared away.
    gstrImportDirectory = importDir;
    ImportTables tables;
    ASSERT_EQ(LeArquivosImportacao(files, tables), "");
    const TqSaveResult r = SaveDataCorporate(tables, files);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(QDir(importDir).entryList(QDir::Files), QStringList{QFileInfo(r.databasePath).fileName()});
    db::Database statement = openStatement(r.databasePath);
    EXPECT_EQ(statement.scalar("SELECT count(*) FROM TRA_Transacao").toInt(), kTransactions);
    EXPECT_EQ(statement.scalar("PRAGMA integrity_check").toString(), "ok");
    db::Database index = openIndex();
    EXPECT_EQ(index.scalar("SELECT count(*) FROM TOV_ArquivosImportados").toInt(), 1);
    // 8000 statement cards, one of which takes over the ANTIGO row, plus the OUTRO card that the
    // statement does not hold: 8001.
    EXPECT_EQ(index.scalar("SELECT count(*) FROM Vidariziz").toInt(), kCards + 1);
    EXPECT_EQ(index
                  .scalar("SELECT CMR_NomePortador FROM Vidariziz WHERE CMR_NumCartaoGasto = ?",
                          {test::tq::cardNumber(0).toLongLong()})
                  .toString()
                  .trimmed(),
              "PORTADOR 0");
}
