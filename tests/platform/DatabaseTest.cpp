#include "platform/db/Database.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace qor;

namespace {
struct TempDb {
    QTemporaryDir dir;
    QString path = dir.filePath("t.DAT");
    db::Key key = db::Key::fromPassword("segredo-de-teste");
};
} // namespace

TEST(Database, FileIsEncryptedAndNeedsItsKey)
{
    TempDb t;
    {
        auto d = db::Database::open(t.path, t.key, db::Mode::Create);
        d.exec("CREATE TABLE x (a TEXT)");
        d.exec("INSERT INTO x VALUES (?)", {QStringLiteral("conteúdo secreto")});
    }
    EXPECT_FALSE(db::hasPlainHeader(t.path));
    EXPECT_FALSE(test::readFile(t.path).contains("secreto"));

    EXPECT_THROW(db::Database::open(t.path, db::Key::fromPassword("outra"), db::Mode::ReadOnly), db::Error);
    EXPECT_THROW(db::Database::open(t.path, db::Key(), db::Mode::ReadOnly), db::Error);
    try {
        db::Database::open(t.path, db::Key::fromPassword("outra"));
    } catch (const db::Error& e) {
        EXPECT_FALSE(e.text().contains("segredo")); // no message shows a key
    }
    auto d = db::Database::open(t.path, t.key, db::Mode::ReadOnly);
    EXPECT_EQ(d.scalar("SELECT a FROM x").toString(), QStringLiteral("conteúdo secreto"));
}

TEST(Database, MissingAndCorruptFilesFailCleanly)
{
    TempDb t;
    EXPECT_THROW(db::Database::open(t.path, t.key), db::Error);
    EXPECT_FALSE(QFile::exists(t.path)); // a failed open creates nothing
    test::writeFile(t.path, QByteArray(4096, '\x5a'));
    EXPECT_THROW(db::Database::open(t.path, t.key), db::Error);
}

TEST(Database, ParametersNeverChangeTheStatement)
{
    TempDb t;
    auto d = db::Database::open(t.path, t.key, db::Mode::Create);
    d.exec("CREATE TABLE x (a TEXT, n INTEGER, b INTEGER, dt TEXT)");
    const QString evil = "'; DROP TABLE x; --";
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
    d.backupTo(copy, t.key);
    EXPECT_FALSE(db::hasPlainHeader(copy));
    EXPECT_EQ(db::Database::open(copy, t.key).scalar("SELECT a FROM x").toInt(), 42);
}

TEST(Database, OnlineBackupWaitsForALockOnlyUpToTheBusyTimeout)
{
    TempDb t;
    {
        auto d = db::Database::open(t.path, t.key, db::Mode::Create);
        d.exec("CREATE TABLE x (a)");
    }
    auto source = db::Database::open(t.path, t.key, db::Mode::ReadOnly, 100);
    auto holder = db::Database::open(t.path, t.key);
    holder.exec("BEGIN EXCLUSIVE");
    const QString copy = t.dir.filePath("copy.DAT");
    QElapsedTimer timer;
    timer.start();
    try {
        source.backupTo(copy, t.key);
        ADD_FAILURE() << "the copy went through a lock";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.code() & 0xff, 5); // busy
    }
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(QDir(t.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"t.DAT"})); // nothing half-made
    holder.exec("COMMIT");
    source.backupTo(copy, t.key);
    EXPECT_TRUE(db::Database::open(copy, t.key).hasTable("x"));
}

TEST(Database, ThousandEncryptedOpensAreCheap)
{
    TempDb t;
    {
        auto d = db::Database::open(t.path, t.key, db::Mode::Create);
        d.exec("CREATE TABLE x (a)");
    }
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 1000; ++i) {
        auto d = db::Database::open(t.path, db::Key::fromPassword("segredo-de-teste"), db::Mode::ReadOnly);
        d.scalar("SELECT count(*) FROM x");
    }
    EXPECT_LT(timer.elapsed(), 2000) << "1000 opens took " << timer.elapsed() << " ms";
}

TEST(Database, StatementNamesReadOnlyStateAndSingleStatements)
{
    TempDb t;
    auto d = db::Database::open(t.path, db::Key(), db::Mode::Create);
    d.exec("CREATE TABLE x (Alpha TEXT, beta INTEGER)");
    db::Statement s = d.prepareSingle("SELECT Alpha, beta AS Total FROM x WHERE Alpha = :Nome AND beta > ?; -- fim");
    EXPECT_TRUE(s.isReadOnly());
    EXPECT_EQ(s.columnName(1), "Total");
    EXPECT_EQ(s.columnIndex("ALPHA"), 0); // case-blind
    EXPECT_EQ(s.columnIndex("beta"), -1); // the alias names it
    ASSERT_EQ(s.parameterCount(), 2);
    EXPECT_EQ(s.parameterName(1), ":Nome");
    EXPECT_EQ(s.parameterName(2), "");
    EXPECT_FALSE(d.prepareSingle("DELETE FROM x").isReadOnly());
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
    EXPECT_EQ(db::InList("n"), "n IN (SELECT value FROM json_each(?))");
    EXPECT_EQ(db::JsonList({1, qint64(376612345678901), QStringLiteral("a\"b"), QVariant(), 2.5}),
              "[1,376612345678901,\"a\\\"b\",null,2.5]");
    const QVariantList texts = {QStringLiteral("A\"B"), QStringLiteral("c\\d"), QStringLiteral("x'y"),
                                QStringLiteral("linha\nnova"), QStringLiteral("') OR 1=1 --")};
    EXPECT_EQ(d.scalar("SELECT count(*) FROM x WHERE " + db::InList("s"), {db::JsonList(texts)}).toInt(), 4);
    QVariantList many;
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
    a.execScript("CREATE TABLE t (v); INSERT INTO t VALUES (7), (2.5), (' texto '), (x'00ff'), (NULL);");
    auto b = db::Database::open(to.path, to.key, db::Mode::Create);
    b.exec("CREATE TABLE t (v, kind TEXT, bytes INTEGER)");
    db::Statement read = a.prepare("SELECT v FROM t ORDER BY rowid");
    db::Statement write = b.prepare("INSERT INTO t VALUES (?, ?, ?)");
    const char* kinds[] = {"Integer", "Real", "Text", "Blob", "Null"};
    while (read.step()) {
        write.bindColumn(1, read, 0);
        write.bindText(2, kinds[int(read.columnType(0))]);
        write.bindInt64(3, qint64(read.columnType(0) == db::Statement::Type::Text ? read.columnUtf8(0).size() : -1));
        write.step();
        write.reset();
    }
    // Each value arrives with its own type and bytes.
    QStringList out;
    db::RecordSet rs = b.query("SELECT typeof(v) || ':' || kind || ':' || bytes AS x FROM t ORDER BY rowid");
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out << rs.text("x");
    EXPECT_EQ(out, QStringList({"integer:Integer:-1", "real:Real:-1", "text:Text:7", "blob:Blob:-1", "null:Null:-1"}));
}
