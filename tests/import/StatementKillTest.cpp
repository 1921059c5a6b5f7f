// A statement write killed (SIGKILL) at each of its named stages leaves exactly what that stage
// promises: before the commit nothing of the statement, after it the whole statement; a TF merge
// into an existing statement database alike. The kill comes from the write's own stage hook, in
// a child process of this test program.
#include "core/Databases.h"
#include "core/Globals.h"
#include "import/StatementReaders.h"
#include "import/StatementWrite.h"
#include "import/TfWriter.h"
#include "import/TqWriter.h"
#include "platform/paths/Paths.h"
#include "platform/settings/Settings.h"
#include "tests/import/TfWriterSample.h"
#include "tests/support/Child.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TqSample.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>

using namespace qor;

namespace {

constexpr int kTransactions = 20000;
constexpr int kCards = 2000;

const char* stageName(import::WriteStage s)
{
    switch (s) {
    case import::WriteStage::PendingCreated:
        return "PendingCreated";
    case import::WriteStage::RowsWritten:
        return "RowsWritten";
    case import::WriteStage::IndexesBuilt:
        return "IndexesBuilt";
    case import::WriteStage::Committed:
        return "Committed";
    case import::WriteStage::Renamed:
        return "Renamed";
    }
    return "";
}

import::ImportFiles filesIn(const QString& dir){import::ImportFiles f;
f.empresa = dir + "/EM___TQ.TXT";
f.centroCusto = dir + "/CU___TQ.TXT";
f.cardMember = dir + "/ME___TQ.TXT";
f.transacoes = dir + "/GA___TQ.TXT";
return f;
} // namespace

// The child: writes the statement named by the environment (TQ files, or a TF file) and kills
// itself when the write reaches the stage QOR_KILL_STAGE. Exit code 3: the stage never came.
static int statementWriteKilled()
{
    platform::setInstallation(qEnvironmentVariable("QOR_KILL_APP"));
    settings::resetInstallationSecrets();
    test::setImportDirectory(qEnvironmentVariable("QOR_KILL_IMPORT"));
    const QByteArray stage = qgetenv("QOR_KILL_STAGE");
    qor::import::testing::setWriteStageHook([stage](import::WriteStage s, db::Database* connection) {
        if (stage != stageName(s))
            return;
        // Inside the transaction the changed pages go to the files first, as a write larger than
        // the page cache does: the kill then leaves hot journals behind.
        if (connection && connection->inTransaction())
            sqlite3_db_cacheflush(connection->handle());
        ::raise(SIGKILL);
    });
    import::ImportTables tables;
    const QString tf = qEnvironmentVariable("QOR_KILL_TF");
    if (!tf.isEmpty()) {
        if (!import::LeArquivoTF(tf, tables).isEmpty())
            return 2;
        import::SaveDataTransactionFile(tables, tf);
        return 3;
    }
    const import::ImportFiles files = filesIn(qEnvironmentVariable("QOR_KILL_FILES"));
    if (!import::LeArquivosImportacao(files, tables).isEmpty())
        return 2;
    import::SaveDataCorporate(tables, files);
    return 3;
}
QOR_TEST_CHILD(StatementWriteKilled, statementWriteKilled);

// Runs the child to its kill at `stage`; the environment names what it writes.
void killAt(import::WriteStage stage, const test::TempInstall& install, const QString& importDir,
            const QMap<QString, QString>& what)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_KILL_APP", install.app());
    env.insert("QOR_KILL_IMPORT", importDir);
    env.insert("QOR_KILL_STAGE", stageName(stage));
    for (auto it = what.cbegin(); it != what.cend(); ++it)
        env.insert(it.key(), it.value());
    child.setProcessEnvironment(env);
    test::startChild(child, "StatementWriteKilled");
    ASSERT_TRUE(child.waitForFinished(180000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "exit code " << child.exitCode();
}

QStringList filesOf(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

TEST(StatementKill, TqWriteKilledAtEachStageLeavesExactlyThatStage)
{
    test::TempInstall install;
    QTemporaryDir src;
    const QString importDir = install.path("IMPORTADOS");
    test::tq::writeLargeStatement(src.path(), kTransactions, kCards);
    const import::ImportFiles files = filesIn(src.path());

    // The register knows one of the statement's cards (older renewal) and one other card.
    {
        db::Database index = core::openIndex();
        index.exec("INSERT INTO Vidariziz (CMR_NumCartaoGasto, CMR_NomePortador, CMR_DtRenovacao) VALUES"
                   " (?, 'ANTIGO', '2024-01-01 00:00:00'), (376699999999999, 'OUTRO', '2024-05-01 00:00:00')",
                   {test::tq::cardNumber(0).toLongLong()});
    }
    const QString indexPath = core::indexDbPath();
    const QString pristine = src.filePath("index.pristine");
    ASSERT_TRUE(QFile::copy(indexPath, pristine));
    QString registerBefore;
    {
        db::Database index = core::openIndex();
        registerBefore = test::tq::rowsText(index, "SELECT * FROM Vidariziz ORDER BY rowid");
    }

    struct Case {
        import::WriteStage stage;
        bool committed;
        // What the kill leaves before anything recovers: the pending file, its journal, the
        // statement under its name.
        bool pending, journal, named;
    } cases[] = {
        {import::WriteStage::PendingCreated, false, true, false, false},
        {import::WriteStage::RowsWritten, false, true, true, false},
        {import::WriteStage::IndexesBuilt, false, true, true, false},
        {import::WriteStage::Committed, true, true, false, false},
        {import::WriteStage::Renamed, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(stageName(c.stage));
        killAt(c.stage, install, importDir, {{"QOR_KILL_FILES", src.path()}});
        if (::testing::Test::HasFatalFailure())
            return;

        const QStringList left = filesOf(importDir);
        const QStringList pending =
            left.filter(QRegularExpression("^\\.Vemla\\d{25}\\.DAT\\.importando\\.[A-Za-z0-9]{6}$"));
        const QStringList journals = left.filter(QRegularExpression("\\.importando\\.[A-Za-z0-9]{6}-journal$"));
        const QStringList named = left.filter(QRegularExpression("^Vemla\\d{25}\\.DAT$"));
        EXPECT_EQ(pending.size(), c.pending ? 1 : 0) << left.join(' ').toStdString();
        EXPECT_EQ(journals.size(), c.journal ? 1 : 0) << left.join(' ').toStdString();
        EXPECT_EQ(named.size(), c.named ? 1 : 0) << left.join(' ').toStdString();
        EXPECT_EQ(left.size(), pending.size() + journals.size() + named.size()) << left.join(' ').toStdString();

        // As at the next start: the index's own journal is rolled back, then the pending file is
        // named or removed.
        import::RecoverInterruptedImports(importDir);
        db::Database index = core::openIndex();
        EXPECT_EQ(index.scalar("PRAGMA integrity_check").toString(), "ok");
        const QStringList after = filesOf(importDir);
        if (c.committed) {
            ASSERT_EQ(after.size(), 1) << after.join(' ').toStdString();
            EXPECT_EQ(index.scalar("SELECT TOV_ArquivoGerado FROM TOV_ArquivosImportados").toString(), after[0]);
            EXPECT_EQ(index.scalar("SELECT count(*) FROM Vidariziz").toInt(), kCards + 1);
            db::Database statement = core::openStatement(QDir(importDir).filePath(after[0]), db::Mode::ReadOnly);
            EXPECT_EQ(statement.scalar("PRAGMA integrity_check").toString(), "ok");
            EXPECT_EQ(statement.scalar("SELECT count(*) FROM TRA_Transacao").toInt(), kTransactions);
        } else {
            EXPECT_TRUE(after.isEmpty()) << after.join(' ').toStdString();
            EXPECT_EQ(index.scalar("SELECT count(*) FROM TOV_ArquivosImportados").toInt(), 0);
            EXPECT_EQ(test::tq::rowsText(index, "SELECT * FROM Vidariziz ORDER BY rowid"), registerBefore);
        }
        index.close();

        // The next stage starts from the same installation.
        for (const QString& f : filesOf(importDir))
            QFile::remove(QDir(importDir).filePath(f));
        QFile::remove(indexPath);
        ASSERT_TRUE(QFile::copy(pristine, indexPath));
    }

    // The same statement imports cleanly after all that.
    test::setImportDirectory(importDir);
    import::ImportTables tables;
    ASSERT_EQ(import::LeArquivosImportacao(files, tables), "");
    const import::TqSaveResult r = SaveDataCorporate(tables, files);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(QDir(importDir).entryList(QDir::Files), QStringList{QFileInfo(r.databasePath).fileName()});
    db::Database statement = core::openStatement(r.databasePath);
    EXPECT_EQ(statement.scalar("SELECT count(*) FROM TRA_Transacao").toInt(), kTransactions);
    db::Database index = core::openIndex();
    EXPECT_EQ(index.scalar("SELECT count(*) FROM TOV_ArquivosImportados").toInt(), 1);
    EXPECT_EQ(index
                  .scalar("SELECT CMR_NomePortador FROM Vidariziz WHERE CMR_NumCartaoGasto = ?",
                          {test::tq::cardNumber(0).toLongLong()})
                  .toString()
                  .trimmed(),
              "PORTADOR 0");
}

TEST(StatementKill, TfMergeKilledAtEachStageLeavesTheStatementReadable)
{
    test::TempInstall install;
    QTemporaryDir src;
    const QString importDir = install.path("IMPORTADOS");
    test::setImportDirectory(importDir);

    // The statement database of the date, written by a first TF file.
    test::tf::Account account;
    QList<QByteArray> first, second;
    for (int i = 0; i < 2000; ++i) {
        test::tf::Spend s;
        s.card = test::tq::cardNumber(i % 50);
        s.amount = QString::number(100 + i).rightJustified(13, '0');
        (i < 1000 ? first : second) << s.line();
        if (i < 1000 && i % 2 == 0)
            second << s.line(); // found again by the merge and overwritten
    }
    const QString firstPath = test::tf::writeTf(src.filePath("TF_1.TXT"), account, first);
    import::ImportTables tables;
    ASSERT_EQ(import::LeArquivoTF(firstPath, tables), "");
    const import::TfSaveResult written = SaveDataTransactionFile(tables, firstPath);
    ASSERT_EQ(written.error, "");
    const QString database = written.databasePath;
    const QString secondPath = test::tf::writeTf(src.filePath("TF_2.TXT"), account, second);
    const auto statementRows = [&database] {
        // Read-only, as the history listing and the reports open it.
        db::Database d = core::openStatement(database, db::Mode::ReadOnly);
        return test::tq::rowsText(d, "SELECT * FROM TRA_Transacao ORDER BY TRA_Id") + '|' +
               d.scalar("SELECT EMP_NomeComp FROM EMP_Empresa").toString();
    };
    const QString before = statementRows();
    const QString backup = src.filePath("statement.pristine"), indexBackup = src.filePath("index.pristine");
    ASSERT_TRUE(QFile::copy(database, backup));
    ASSERT_TRUE(QFile::copy(core::indexDbPath(), indexBackup));

    struct Case {
        import::WriteStage stage;
        bool committed;
    } cases[] = {{import::WriteStage::RowsWritten, false}, {import::WriteStage::Committed, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(stageName(c.stage));
        killAt(c.stage, install, importDir, {{"QOR_KILL_TF", secondPath}});
        if (::testing::Test::HasFatalFailure())
            return;
        // Nothing has recovered anything yet: a reader opens the statement all the same.
        const QStringList left = filesOf(importDir);
        EXPECT_EQ(left.filter("-journal").size(), c.committed ? 0 : 1) << left.join(' ').toStdString();
        const QString rows = statementRows();
        if (c.committed) {
            EXPECT_NE(rows, before);
            db::Database d = core::openStatement(database, db::Mode::ReadOnly);
            EXPECT_EQ(d.scalar("SELECT count(*) FROM TRA_Transacao").toInt(), 2000);
        } else {
            EXPECT_EQ(rows, before);
        }
        EXPECT_EQ(filesOf(importDir).join(" ").toStdString(), QFileInfo(database).fileName().toStdString());
        db::Database index = core::openIndex();
        EXPECT_EQ(index.scalar("PRAGMA integrity_check").toString(), "ok");
        EXPECT_EQ(index.scalar("SELECT count(*) FROM TOV_ArquivosImportados").toInt(), c.committed ? 2 : 1);
        index.close();

        QFile::remove(database);
        QFile::remove(core::indexDbPath());
        ASSERT_TRUE(QFile::copy(backup, database));
        ASSERT_TRUE(QFile::copy(indexBackup, core::indexDbPath()));
    }
}
