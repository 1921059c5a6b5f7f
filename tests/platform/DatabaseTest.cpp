/*
 * Runs db::Database against real files in a temporary directory that each test makes for itself:
 * encryption, recovery of interrupted writes, backups, attached files, bound values, raw keys and
 * Portuguese sorting. Several tests create the file in an inner block, so that the writing
 * connection is closed before the file is examined or opened again. cutShortWrite builds a
 * half-written database by copying it in the middle of a transaction, without killing a process.
 * The case that needs a lowered system limit runs readOnlyOpen in a child process, which gets its
 * path from the environment and answers with one line on standard output.
 */
#include "platform/db/Database.h"
#include "platform/paths/Paths.h"
#include "tests/support/Child.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

using namespace qor;

namespace {
// Order matters: path is built from dir, so dir must be declared first. A connection declared
// after the TempDb closes before the directory is removed.
struct TempDb {
    QTemporaryDir dir;
    QString path = dir.filePath("t.DAT");
    // readOnlyOpen and the key derivation test repeat this password literally, so the three must
    // change together.
    db::Key key = db::Key::fromPassword("segredo-de-teste");
};
// A write cut short: the file and its journal as a kill leaves them, taken in the middle of a
// transaction whose pages already reached the file. `rows` rows stay committed.
QString cutShortWrite(TempDb& t, int rows)
{
    {
        // Each insert commits by itself, as no transaction is open. The rows hold 0 to rows - 1,
        // and the block closes the connection before the file is opened again.
        auto d = db::Database::open(t.path, t.key, db::Mode::Create);
        d.exec("CREATE TABLE x (a)");
        for (int i = 0; i < rows; ++i)
            d.exec("INSERT INTO x VALUES (?)", {i});
    }
    const QString cut = t.dir.filePath("cortado.DAT");
    auto d = db::Database::open(t.path, t.key);
    d.exec("PRAGMA cache_size = 5"); // the changed pages spill into the file before the commit
    d.begin();
    // About 180,000 bytes of random data against a cache of five pages: the engine has to write
    // changed pages out early, after saving the old ones in the journal.
    for (int i = 0; i < 300; ++i)
        d.exec("INSERT INTO x VALUES (randomblob(600))");
    // Changes the committed rows too, so a copy read without its journal could not give back the
    // original values.
    d.exec("UPDATE x SET a = -1");
    // An empty or missing journal would mean that the copies below hold no interrupted write to
    // undo.
    EXPECT_GT(QFileInfo(t.path + "-journal").size(), 0);
    EXPECT_TRUE(QFile::copy(t.path, cut));
    // SQLite finds a journal by name, the database's own name plus "-journal", so the copy has to
    // follow the renamed database.
    EXPECT_TRUE(QFile::copy(t.path + "-journal", cut + "-journal"));
    // Restores only the file at t.path. The copies keep the unfinished state, and no connection
    // has them open.
    d.rollback();
    return cut;
}

// Opens the database named by the environment read-only and says how it went.
static int readOnlyOpen()
{
    try {
        db::Database::open(qEnvironmentVariable("QOR_DB_CHILD_PATH"), db::Key::fromPassword("segredo-de-teste"),
                           db::Mode::ReadOnly);
        std::printf("ABERTO\n");
    } catch (const db::Error& e) {
        // The parent compares this line from "FALHA" to its last word, so its format is part of
        // the test.
        std::printf("FALHA %d %s\n", e.engineCode(), e.text().toUtf8().constData());
    }
    // Zero in both cases: the parent judges by the printed line and not by the exit code.
    return 0;
}
// The registered name is the one the parent hands to test::startChild.
QOR_TEST_CHILD(ReadOnlyOpen, readOnlyOpen);
} // namespace

TEST(Database, ReadOnlyOpenPlaysBackAWriteCutShortOnce)
{
    TempDb t;
    const QString cut = cutShortWrite(t, 20);
    // The way every reader (the history listing) opens a statement database.
    auto d = db::Database::open(cut, t.key, db::Mode::ReadOnly);
    // The count shows that the 300 uncommitted rows are gone. The sum shows that the old values
    // are back: 0 + 1 + ... + 19 = 190, where the interrupted UPDATE would have left -1 in each
    // row.
    EXPECT_EQ(d.scalar("SELECT count(*) FROM x").toInt(), 20);
    EXPECT_EQ(d.scalar("SELECT sum(a) FROM x").toInt(), 190);
    EXPECT_EQ(d.scalar("PRAGMA integrity_check").toString(), "ok");
    // Recovery removes the journal even though the mode is ReadOnly, so a later open has nothing
    // left to undo.
    EXPECT_FALSE(QFileInfo::exists(cut + "-journal"));
}

TEST(Database, AWriteCutShortThatCannotBeUndoneKeepsTheEnginesReason)
{
    TempDb t;
    const QString cut = cutShortWrite(t, 20);
    // Playing the journal back writes into the file: a file-size limit makes that write fail.
    QProcess child;
    // Starts from the full system environment, because setProcessEnvironment replaces the child's
    // environment as a whole.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_DB_CHILD_PATH", cut);
    child.setProcessEnvironment(env);
    // Runs in the child between fork and exec, so the limit does not touch the test process. Both
    // the ignored signal and the limit survive the exec. Without SIG_IGN, the first write past the
    // limit would kill the child by SIGXFSZ; ignored, the write returns an error that the engine
    // can report.
    child.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_IGN);
        // 1024 bytes, as soft and hard limit, is less than the database's size, so restoring pages
        // beyond that point fails. The child's output goes through a pipe, which this limit does
        // not cover.
        rlimit r{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &r);
    });
    test::startChild(child, "ReadOnlyOpen");
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    // 10 is SQLite's general I/O error code. The message names the file, then says that the
    // interrupted write could not be undone, and ends with the engine's reason.
    EXPECT_TRUE(out.startsWith("FALHA 10 Não foi possível abrir o banco de dados " + cut +
                               " (a gravação interrompida nele não pôde ser desfeita): "))
        << out.toStdString();
    EXPECT_TRUE(out.endsWith(Failure::engineDescription(10))) << out.toStdString();
    // Without the limit the next open undoes it.
    EXPECT_TRUE(QFileInfo::exists(cut + "-journal"));
    // Works only because the failed attempt left the journal in place; this process has no limit,
    // so the same recovery now completes and the 20 rows return.
    EXPECT_EQ(db::Database::open(cut, t.key, db::Mode::ReadOnly).scalar("SELECT count(*) FROM x").toInt(), 20);
}

TEST(Database, FileIsEncryptedAndNeedsItsKey)
{
    TempDb t;
    {
        auto d = db::Database::open(t.path, t.key, db::Mode::Create);
        d.exec("CREATE TABLE x (a TEXT)");
        d.exec("INSERT INTO x VALUES (?)", {QStringLiteral("conteúdo secreto")});
    }
    // An unencrypted SQLite file starts with a fixed readable header. The next check looks for the
    // ASCII part of the stored text in the raw bytes, after the connection has closed.
    EXPECT_FALSE(db::hasPlainHeader(t.path));
    EXPECT_FALSE(test::readFile(t.path).contains("secreto"));

    // A wrong key and a missing key are both refused by open itself, not later by the first query.
    EXPECT_THROW(db::Database::open(t.path, db::Key::fromPassword("outra"), db::Mode::ReadOnly), db::Error);
    EXPECT_THROW(db::Database::open(t.path, db::Key(), db::Mode::ReadOnly), db::Error);
    try {
        db::Database::open(t.path, db::Key::fromPassword("outra"));
    } catch (const db::Error& e) {
        EXPECT_FALSE(e.text().contains("segredo")); // no message shows a key
    }
    // The refused attempts above must leave the file readable with its real key.
    auto d = db::Database::open(t.path, t.key, db::Mode::ReadOnly);
    EXPECT_EQ(d.scalar("SELECT a FROM x").toString(), QStringLiteral("conteúdo secreto"));
}

namespace {
// countCall has no parameters, so its count is kept here. The test sets it to zero before each
// measured query.
int gCalls = 0;
void countCall()
{
    ++gCalls;
}
} // namespace

// A long query calls what is given while it runs (the interface breathes), until it is taken back.
TEST(Database, ALongQueryCallsBackWhileItRuns)
{
    TempDb t;
    auto d = db::Database::open(t.path, t.key, db::Mode::Create);
    // Counts 200,000 generated rows, which gives the engine long work without filling a table
    // first.
    const QString longQuery = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000)"
                              " SELECT count(*) FROM n";
    gCalls = 0;
    d.callDuringWork(&countCall, 1000);
    EXPECT_EQ(d.scalar(longQuery).toInt(), 200000);
    // A loose lower bound, since the exact number of calls depends on how the engine runs the
    // query.
    EXPECT_GT(gCalls, 10);
    // A null callback takes the earlier one back; the same query must then leave the count at
    // zero.
    d.callDuringWork(nullptr);
    gCalls = 0;
    EXPECT_EQ(d.scalar(longQuery).toInt(), 200000);
    EXPECT_EQ(gCalls, 0);
}

TEST(Database, MissingAndCorruptFilesFailCleanly)
{
    TempDb t;
    // The default mode opens only an existing file. Mode::Create is needed to make one.
    EXPECT_THROW(db::Database::open(t.path, t.key), db::Error);
    EXPECT_FALSE(QFile::exists(t.path)); // a failed open creates nothing
    // The file exists but holds one repeated byte, so it is no database under this key, and open
    // has to notice that.
    test::writeFile(t.path, QByteArray(4096, '\x5a'));
    EXPECT_THROW(db::Database::open(t.path, t.key), db::Error);
}

TEST(Database, ParametersNeverChangeTheStatement)
{
    TempDb t;
    auto d = db::Database::open(t.path, t.key, db::Mode::Create);
    d.exec("CREATE TABLE x (a TEXT, n INTEGER, b INTEGER, dt TEXT)");
    // Pasted into the SQL, this text would close the literal and drop the table. Bound, it is
    // plain data, and the SELECT below finds it in a table that still exists.
    const QString evil = "'; DROP TABLE x; --";
    // The integer does not fit in 32 bits, so any narrowing would show. The date has one-digit
    // minutes and seconds, which must come back padded as 05 and 09.
    d.exec("INSERT INTO x VALUES (?, ?, ?, ?)",
           {evil, qint64(4'000'000'000'123LL), true, QDateTime(QDate(2024, 12, 31), QTime(23, 5, 9))});
    auto rs = d.query("SELECT * FROM x WHERE a = ?", {evil});
    ASSERT_EQ(rs.count(), 1);
    EXPECT_EQ(rs.integer("N"), 4'000'000'000'123LL); // fields by name without regard to case
    EXPECT_TRUE(rs.boolean("b"));
    EXPECT_EQ(rs.text("dt"), "2024-12-31 23:05:09");
}

TEST(Database, AttachedFilesCommitOrRollBackTogether)
{
    TempDb a;
    QString other = a.dir.filePath("other.DAT");
    db::Key otherKey = db::Key::fromPassword("segunda");
    {
        auto o = db::Database::open(other, otherKey, db::Mode::Create);
        o.exec("CREATE TABLE y (v INTEGER)");
    }
    auto d = db::Database::open(a.path, a.key, db::Mode::Create);
    d.exec("CREATE TABLE x (v INTEGER)");
    d.attach(other, "idx", otherKey);
    {
        // The Transaction undoes its work when it is destroyed without commit(), so leaving the
        // block is the rollback under test.
        db::Transaction tr(d);
        d.exec("INSERT INTO x VALUES (1)");
        d.exec("INSERT INTO idx.y VALUES (1)");
    } // no commit: both undone
    EXPECT_EQ(d.scalar("SELECT count(*) FROM x").toInt(), 0);
    EXPECT_EQ(d.scalar("SELECT count(*) FROM idx.y").toInt(), 0);
    {
        db::Transaction tr(d);
        d.exec("INSERT INTO x VALUES (2)");
        d.exec("INSERT INTO idx.y VALUES (2)");
        tr.commit();
    }
    d.detach("idx");
    // Reads the second file alone, with its own key, to show that the commit reached that file and
    // not just the attached view.
    auto o = db::Database::open(other, otherKey, db::Mode::ReadOnly);
    EXPECT_EQ(o.scalar("SELECT v FROM y").toInt(), 2);
    EXPECT_THROW(d.attach(other, "bad", a.key), db::Error); // wrong key for the attached file
}

TEST(Database, InUseWhileAnotherConnectionHoldsIt)
{
    TempDb t;
    {
        auto d = db::Database::open(t.path, t.key, db::Mode::Create);
        d.exec("CREATE TABLE x (a)");
        // The connection is idle with no transaction open, and it still counts as use. Closing it
        // at the end of the block clears the state.
        EXPECT_TRUE(db::isInUse(t.path));
    }
    EXPECT_FALSE(db::isInUse(t.path));
}

TEST(Database, OnlineBackupKeepsKeyAndRows)
{
    TempDb t;
    auto d = db::Database::open(t.path, t.key, db::Mode::Create);
    d.exec("CREATE TABLE x (a)");
    d.exec("INSERT INTO x VALUES (42)");
    QString copy = t.dir.filePath("copy.DAT");
    // The target already exists with other content, so the backup has to replace a file and not
    // just create one.
    test::writeFile(copy, "cópia anterior");
    // The counter covers the whole process, so only the difference from this value says anything
    // about the backup.
    const int syncs = paths::testing::syncs();
    d.backupTo(copy, t.key);
    // The copy reaches the disk under its temporary name, then takes the target's name in one
    // step, and its folder's entry follows it to the disk.
    EXPECT_GE(paths::testing::syncs(), syncs + 2);
    EXPECT_FALSE(db::hasPlainHeader(copy));
    EXPECT_EQ(db::Database::open(copy, t.key).scalar("SELECT a FROM x").toInt(), 42);
    // Hidden files are listed too, so a temporary file or journal left beside the copy would fail
    // this.
    EXPECT_EQ(QDir(t.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"copy.DAT", "t.DAT"}));
}

TEST(Database, OnlineBackupWaitsForALockOnlyUpToTheBusyTimeout)
{
    TempDb t;
    {
        auto d = db::Database::open(t.path, t.key, db::Mode::Create);
        d.exec("CREATE TABLE x (a)");
    }
    // 100 is the busy timeout in milliseconds, kept short so that the blocked backup gives up
    // quickly.
    auto source = db::Database::open(t.path, t.key, db::Mode::ReadOnly, 100);
    auto holder = db::Database::open(t.path, t.key);
    // Under a rollback journal, an exclusive transaction keeps other connections from reading, so
    // the backup cannot read its source.
    holder.exec("BEGIN EXCLUSIVE");
    const QString copy = t.dir.filePath("copy.DAT");
    QElapsedTimer timer;
    timer.start();
    try {
        source.backupTo(copy, t.key);
        ADD_FAILURE() << "the copy went through a lock";
    } catch (const db::Error& e) {
        // The low byte is SQLite's primary code; the mask drops any extended part. For example
        // 261, a busy variant, gives 261 & 0xff = 5.
        EXPECT_EQ(e.code() & 0xff, 5); // busy
    }
    // Far above the 100 ms timeout, to allow for a slow machine while still catching an endless
    // wait.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(QDir(t.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"t.DAT"})); // nothing half-made
    holder.exec("COMMIT");
    // The same source connection must remain usable after its failed backup.
    source.backupTo(copy, t.key);
    EXPECT_TRUE(db::Database::open(copy, t.key).hasTable("x"));
}

TEST(Database, KeysAreRawAndDerivedOncePerProcess)
{
    // Each open hands the engine a raw key (no key derivation per open); the password is derived
    // once, however often it opens a file. Timing: bench/db_open.
    TempDb t;
    {
        auto d = db::Database::open(t.path, t.key, db::Mode::Create);
        d.exec("CREATE TABLE x (a)");
    }
    const QString password = QStringLiteral("derivada-uma-vez");
    // Read after TempDb has derived its own key, so only the new password can raise the count, by
    // exactly one over 1001 calls.
    const int before = db::testing::keyDerivations();
    const db::Key first = db::Key::fromPassword(password);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(db::Key::fromPassword(password).pragmaLiteral(), first.pragmaLiteral());
    EXPECT_EQ(db::testing::keyDerivations(), before + 1);
    // 64 hexadecimal digits are 32 key bytes, quoted as a blob literal. A failure prints only the
    // length, so the key stays out of the log.
    EXPECT_TRUE(
        QRegularExpression("^\"x'[0-9a-f]{64}'\"$").match(QString::fromLatin1(first.pragmaLiteral())).hasMatch())
        << first.pragmaLiteral().size();
    // TempDb already derived this password, so a hundred opens must add nothing to the count.
    for (int i = 0; i < 100; ++i) {
        auto d = db::Database::open(t.path, db::Key::fromPassword("segredo-de-teste"), db::Mode::ReadOnly);
        EXPECT_EQ(d.scalar("SELECT count(*) FROM x").toInt(), 0);
    }
    EXPECT_EQ(db::testing::keyDerivations(), before + 1);
}

TEST(Database, StatementNamesReadOnlyStateAndSingleStatements)
{
    TempDb t;
    auto d = db::Database::open(t.path, db::Key(), db::Mode::Create);
    d.exec("CREATE TABLE x (Alpha TEXT, beta INTEGER)");
    // After the semicolon comes only a comment, which prepareSingle accepts as the end of one
    // statement.
    db::Statement s = d.prepareSingle("SELECT Alpha, beta AS Total FROM x WHERE Alpha = :Nome AND beta > ?; -- fim");
    EXPECT_TRUE(s.isReadOnly());
    EXPECT_EQ(s.columnName(1), "Total");
    EXPECT_EQ(s.columnIndex("ALPHA"), 0); // case-blind
    EXPECT_EQ(s.columnIndex("beta"), -1); // the alias names it
    ASSERT_EQ(s.parameterCount(), 2);
    // Parameters count from 1, columns from 0. A bare "?" has an empty name.
    EXPECT_EQ(s.parameterName(1), ":Nome");
    EXPECT_EQ(s.parameterName(2), "");
    EXPECT_FALSE(d.prepareSingle("DELETE FROM x").isReadOnly());
    // Any further statement is refused, even one that would not parse. Text with no statement at
    // all is refused below, while stray semicolons and comments pass.
    for (const char* two : {"SELECT 1; SELECT 2", "SELECT 1; DELETE FROM x", "SELECT 1; garbage"})
        EXPECT_THROW(d.prepareSingle(two), db::Error) << two;
    EXPECT_THROW(d.prepareSingle("  -- nada\n"), db::Error);
    EXPECT_NO_THROW(d.prepareSingle("SELECT 1 ; ; /* fim */ "));
    EXPECT_NO_THROW(d.prepare("SELECT 1; SELECT 2")); // prepare keeps its old reading
}

TEST(Database, ListsBindAsOneJsonValue)
{
    TempDb t;
    auto d = db::Database::open(t.path, t.key, db::Mode::Create);
    d.exec("CREATE TABLE x (n INTEGER, s TEXT COLLATE NOCASE)");
    d.exec("INSERT INTO x VALUES (376612345678901, 'a\"b'), (2, 'c\\d'), (3, 'x''y'), (4, 'linha\nnova')");
    // The whole list travels in one parameter, so the SQL text stays the same for any length and
    // the engine's limit on parameters does not matter.
    EXPECT_EQ(db::InList("n"), "n IN (SELECT value FROM json_each(?))");
    EXPECT_EQ(db::JsonList({1, qint64(376612345678901), QStringLiteral("a\"b"), QVariant(), 2.5}),
              "[1,376612345678901,\"a\\\"b\",null,2.5]");
    const QVariantList texts = {QStringLiteral("A\"B"), QStringLiteral("c\\d"), QStringLiteral("x'y"),
                                QStringLiteral("linha\nnova"), QStringLiteral("') OR 1=1 --")};
    // Four of the five texts match. "A\"B" finds a"b because the column's NOCASE collation applies
    // to IN, and the injection text matches no row.
    EXPECT_EQ(d.scalar("SELECT count(*) FROM x WHERE " + db::InList("s"), {db::JsonList(texts)}).toInt(), 4);
    QVariantList many;
    // These run from 1000000 to 1099999, and none is in the table. Only the two values added
    // afterwards can match, hence the 2.
    for (int i = 0; i < 100000; ++i)
        many << 1000000 + i;
    many << qint64(376612345678901) << QVariant(2);
    EXPECT_EQ(d.scalar("SELECT count(*) FROM x WHERE " + db::InList("n"), {db::JsonList(many)}).toInt(), 2);
    EXPECT_EQ(d.scalar("SELECT count(*) FROM x WHERE " + db::InList("n"), {db::JsonList({})}).toInt(), 0);
}

TEST(Database, AColumnIsBoundIntoAnotherFileAsItIsStored)
{
    TempDb from, to;
    auto a = db::Database::open(from.path, db::Key(), db::Mode::Create);
    // One value of each SQLite storage class, in a column without a declared type, so that no
    // conversion happens on insert.
    a.execScript("CREATE TABLE t (v); INSERT INTO t VALUES (7), (2.5), (' texto '), (x'00ff'), (NULL);");
    auto b = db::Database::open(to.path, to.key, db::Mode::Create);
    b.exec("CREATE TABLE t (v, kind TEXT, bytes INTEGER)");
    db::Statement read = a.prepare("SELECT v FROM t ORDER BY rowid");
    db::Statement write = b.prepare("INSERT INTO t VALUES (?, ?, ?)");
    // Indexed by the number of Statement::Type, so the order here must follow that enum.
    const char* kinds[] = {"Integer", "Real", "Text", "Blob", "Null"};
    while (read.step()) {
        write.bindColumn(1, read, 0);
        write.bindText(2, kinds[int(read.columnType(0))]);
        // Only text records its byte length: " texto " is 7 with both spaces, so trimming on the
        // way would show. The others record -1.
        write.bindInt64(3, qint64(read.columnType(0) == db::Statement::Type::Text ? read.columnUtf8(0).size() : -1));
        write.step();
        // The statement must be reset before the next row can be bound and run.
        write.reset();
    }
    // Each value arrives with its own type and bytes.
    QStringList out;
    db::RecordSet rs = b.query("SELECT typeof(v) || ':' || kind || ':' || bytes AS x FROM t ORDER BY rowid");
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out << rs.text("x");
    EXPECT_EQ(out, QStringList({"integer:Integer:-1", "real:Real:-1", "text:Text:7", "blob:Blob:-1", "null:Null:-1"}));
}

TEST(Database, NamesSortAsPortugueseReadersOrderThem)
{
    TempDb t;
    {
        auto d = db::Database::open(t.path, t.key, db::Mode::Create);
        d.exec("CREATE TABLE n (nome TEXT)");
        for (const char* name : {"Zélia", "JOSÉ",   "ALBERTO", "JOÃO", "Álvaro", "josé",      "JOSEFA", "JOSÉ DA SILVA",
                                 "Érica", "ELAINE", "FÁBIO",   "çá",   "CAIO",   "Ângela",    "ANA",    "ana",
                                 "Ana",   "",       "10",      "2",    "Über",   "UBIRAJARA", "ÑANDU",  "NUNO"})
            d.exec("INSERT INTO n VALUES (?)", {QString::fromUtf8(name)});
    }
    // A read-only connection has the collation too.
    auto d = db::Database::open(t.path, t.key, db::Mode::ReadOnly);
    QStringList order;
    // The record set already stands on its first row after the query, so the loop reads without
    // moving first.
    for (db::RecordSet rs = d.query("SELECT nome FROM n ORDER BY nome COLLATE PTBR"); !rs.eof(); rs.moveNext())
        order << rs.text("nome");
    // Letters compare first without accent or case, so Álvaro follows ALBERTO and ÑANDU precedes
    // NUNO. Ties put lower case first: ana, Ana, ANA. A space sorts before letters, which puts
    // JOSÉ DA SILVA before JOSEFA, and digits go one by one, so 10 precedes 2.
    const QStringList expected = {"",       "10",    "2",      "ALBERTO", "Álvaro",    "ana",
                                  "Ana",    "ANA",   "Ângela", "çá",      "CAIO",      "ELAINE",
                                  "Érica",  "FÁBIO", "JOÃO",   "josé",    "JOSÉ",      "JOSÉ DA SILVA",
                                  "JOSEFA", "ÑANDU", "NUNO",   "Über",    "UBIRAJARA", "Zélia"};
    EXPECT_EQ(order, expected);
    // Equal only to itself: different texts never compare equal.
    EXPECT_EQ(d.scalar("SELECT count(DISTINCT nome COLLATE PTBR) FROM n").toInt(), 24);
}
