/*
 * Checks how a run of a routine is recorded in its table: BeginRun stamps a start and returns the
 * row's key, EndRun stamps the end, and NewestRunUnfinished tells whether the latest run is still
 * open. The cases differ in the rows already present when the run begins, and each is repeated for
 * three routines. Tests compare the whole table as short strings, so a stray or missing row shows
 * as well.
 */
#include "core/RunRows.h"
#include "core/Databases.h"
#include "core/RunChecks.h"
#include "platform/paths/Paths.h"
#include "tests/support/TestSupport.h"

using namespace qor;

namespace {

// One installation serves the whole suite, so tests share its database. SetUp empties the three
// run tables, which keeps a test from seeing rows left by an earlier one.
class RunRowsTest : public test::UiTest, public ::testing::WithParamInterface<core::Routine> {
protected:
    static void SetUpTestSuite() { install() = std::make_unique<test::TempInstall>(); }
    static void TearDownTestSuite() { install().reset(); }
    void SetUp() override
    {
        test::UiTest::SetUp();
        platform::setInstallation(install()->app());
        db::Database d = core::openIndex();
        for (core::Routine r : {core::Routine::Reception, core::Routine::Backup, core::Routine::Export})
            d.exec("DELETE FROM " + core::RunTableOf(r).table);
    }
    // Held in a function's static so that it is built on first use; TearDownTestSuite resets it,
    // so the installation goes at the end of the suite and not at program exit.
    static std::unique_ptr<test::TempInstall>& install()
    {
        static std::unique_ptr<test::TempInstall> p;
        return p;
    }

    // Rows as "key|start set|end set", oldest first.
    QStringList rows(db::Database& d) const
    {
        const core::RunTable& t = RunTableOf(GetParam());
        QStringList out;
        auto rs = d.query(
            QString("SELECT %1 AS k, %2 AS s, %3 AS e FROM %4 ORDER BY %1").arg(t.key, t.start, t.end, t.table));
        // Null is tested before the text, because the tests must tell a column never filled from
        // one holding ''.
        auto state = [&](const char* f) { return rs.isNull(f) ? "null" : rs.text(f).isEmpty() ? "empty" : "set"; };
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << QString("%1|%2|%3").arg(rs.integer("k")).arg(state("s"), state("e"));
        return out;
    }
    // Leaves the key out, so the table assigns it. A default QVariant is bound as Null.
    void insert(db::Database& d, const QVariant& start, const QVariant& end)
    {
        const core::RunTable& t = RunTableOf(GetParam());
        d.exec(
            QString("INSERT INTO %1 (%2, %3, %4) VALUES ('Vidariziz', ?, ?)").arg(t.table, t.nickname, t.start, t.end),
            {start, end});
    }
};

TEST_P(RunRowsTest, AnEmptyTableGetsARowStampedAndEnded)
{
    db::Database d = core::openIndex();
    const qint64 key = core::BeginRun(d, GetParam());
    EXPECT_EQ(rows(d), QStringList{QString("%1|set|null").arg(key)});
    EXPECT_TRUE(core::NewestRunUnfinished(d, GetParam()));
    core::EndRun(d, GetParam(), key);
    EXPECT_EQ(rows(d), QStringList{QString("%1|set|set").arg(key)});
    EXPECT_FALSE(core::NewestRunUnfinished(d, GetParam()));
    const core::RunTable& t = RunTableOf(GetParam());
    EXPECT_EQ(d.scalar(QString("SELECT %1 FROM %2").arg(t.nickname, t.table)).toString(), "Vidariziz");
}

TEST_P(RunRowsTest, TheScheduledRowIsStampedWhileItsStartIsEmpty)
{
    db::Database d = core::openIndex();
    insert(d, "2025-01-01 02:00:00", "2025-01-01 02:10:00");
    insert(d, QVariant(), QVariant()); // added by the scheduler
    const qint64 key = core::BeginRun(d, GetParam());
    QStringList r = rows(d);
    // Still two rows: the waiting one was taken over and no third was added.
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[1], QString("%1|set|null").arg(key));

    // Empty text counts as no start as well.
    insert(d, "", "");
    const qint64 next = BeginRun(d, GetParam());
    EXPECT_GT(next, key);
    r = rows(d);
    ASSERT_EQ(r.size(), 3);
    // The end stays as it was inserted, showing that beginning a run touches the start alone.
    EXPECT_EQ(r[2], QString("%1|set|empty").arg(next));
}

TEST_P(RunRowsTest, AStartedNewestRowMakesANewRun)
{
    db::Database d = core::openIndex();
    insert(d, "2025-01-01 02:00:00", QVariant()); // a run that began and never ended
    const qint64 key = core::BeginRun(d, GetParam());
    QStringList r = rows(d);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[1], QString("%1|set|null").arg(key));
    // The end with no key goes to the newest row.
    core::EndRun(d, GetParam());
    // The interrupted run keeps its Null end, so it is not mistaken for a finished one.
    EXPECT_EQ(rows(d)[0].section('|', 2), "null");
    EXPECT_EQ(rows(d)[1].section('|', 2), "set");
}

TEST_P(RunRowsTest, TheEndGoesToTheRunsOwnRowEvenWhenANewerOneWasAdded)
{
    db::Database d = core::openIndex();
    const qint64 key = core::BeginRun(d, GetParam());
    insert(d, QVariant(), QVariant()); // the scheduler added the next run meanwhile
    // Without the key the end would land on the newest row, here the scheduler's, and mark as
    // ended a run that has not begun.
    core::EndRun(d, GetParam(), key);
    EXPECT_EQ(rows(d)[0], QString("%1|set|set").arg(key));
    EXPECT_TRUE(rows(d)[1].endsWith("|null|null"));
}

TEST_P(RunRowsTest, InsideACallersTransactionItJoinsIt)
{
    db::Database d = core::openIndex();
    {
        // The transaction is left without a commit. If BeginRun committed on its own, its row
        // would survive and the table would not be empty.
        db::Transaction tx(d);
        core::BeginRun(d, GetParam());
    } // rolled back
    EXPECT_TRUE(rows(d).isEmpty());
}

// Five tests over three routines make fifteen runs.
INSTANTIATE_TEST_SUITE_P(Routines, RunRowsTest,
                         ::testing::Values(core::Routine::Reception, core::Routine::Backup, core::Routine::Export));

} // namespace
