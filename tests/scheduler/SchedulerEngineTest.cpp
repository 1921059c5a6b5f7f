/*
 * Drives the scheduler engine against the installation's index database while its program starts
 * are recorded. GetData reads the project's configuration row, decides which routines are due, and
 * for those adds a run row and starts the main program with a word such as STU. StartProcess and
 * EndProcess are also called directly to check the choice of table, the removal of old rows, the
 * end stamp and the timer. A test with due routines must call record() before GetData, or the
 * engine would use its own launcher. Tests that move the index file or a table away put it back
 * before checking results, because the installation is shared by the suite.
 */
#include "core/SchemaUpgrade.h"
#include "platform/ui/Ui.h"
#include "tests/scheduler/SchedulerFixture.h"

#include <QDir>
#include <QFile>

using namespace qor;
using namespace qor::scheduler;
using test::SchedulerTest;

namespace {

const QVariant Null;
// Weekday 3 counted from Sunday and also the third of the month, so period "3" fits both a weekly
// and a monthly schedule. The 17 seconds show that the whole minute matches, not just its first
// second.
const QDateTime kAt0200(QDate(2025, 6, 3), QTime(2, 0, 17)); // a Tuesday

// The layout used here for times in the run tables; the clean-up test writes its starts with it
// and compares them as text.
QString iso(const QDateTime& t)
{
    return t.toString("yyyy-MM-dd HH:mm:ss");
}

TEST_F(SchedulerTest, DueRoutinesGetTheirRowsAndStartInOrder)
{
    // Three different types that all fall due at kAt0200, so the order of the starts can be
    // checked in one call.
    configure({"daily", Null, "02:00"}, {"weekly", "3", "02:00"}, {"monthly", "3", "02:00"});
    Scheduler engine;
    record(engine);
    const CheckResult r = engine.GetData(kAt0200);
    EXPECT_TRUE(r.configRead);
    EXPECT_EQ(r.started, (QStringList{"STU", "BKP", "EXP"}));
    ASSERT_EQ(launches.size(), 3u);
    for (const auto& l : launches) {
        EXPECT_EQ(l.program, QDir(inst().app()).filePath("Qor_Corp"));
        EXPECT_EQ(l.folder, inst().app());
        // launchedWords joins arguments with spaces and would hide a word split in two, so the
        // number of arguments is checked separately.
        EXPECT_EQ(l.arguments.size(), 1);
    }
    EXPECT_EQ(launchedWords(), (QStringList{"STU", "BKP", "EXP"}));
    for (const char* t : {"stu_stu", "bkp_bkp", "exp_exp"})
        EXPECT_EQ(count(t), 1) << t;
    // The routine stamps its row; the scheduler leaves start and end empty.
    auto rs = core::openIndex().query("SELECT * FROM stu_stu");
    // A fresh result already stands on its first row, so no move is needed before reading.
    EXPECT_EQ(rs.text("stu_project_nickname"), "Vidariziz");
    EXPECT_TRUE(rs.isNull("stu_start"));
    EXPECT_TRUE(rs.isNull("stu_end"));
    // The scheduler's own row comes from StartProcess with an empty word, not from a check.
    EXPECT_EQ(count("sch_scheduler"), 0);
    EXPECT_TRUE(ui::testing::shown().isEmpty());
}

TEST_F(SchedulerTest, NothingIsDueOutsideTheMinute)
{
    // Each schedule misses by one step: a minute late, Monday instead of Tuesday, the 4th instead
    // of the 3rd.
    configure({"daily", Null, "02:01"}, {"weekly", "2", "02:00"}, {"monthly", "4", "02:00"});
    Scheduler engine;
    record(engine);
    const CheckResult r = engine.GetData(kAt0200);
    EXPECT_TRUE(r.configRead);
    EXPECT_TRUE(launches.empty());
    for (const char* t : {"stu_stu", "bkp_bkp", "exp_exp"})
        EXPECT_EQ(count(t), 0) << t;
}

TEST_F(SchedulerTest, AScheduleThatDoesNotConvertStopsOnlyItsRoutine)
{
    // The two schedules that fail to convert come first, so the export's start proves that the
    // check carries on past them.
    configure({"daily", Null, Null}, {"daily", Null, "8:30"}, {"daily", Null, "02:00"});
    Scheduler engine;
    record(engine);
    const CheckResult r = engine.GetData(kAt0200);
    // The results are indexed in checking order: reception 0, backup 1, export 2.
    EXPECT_TRUE(r.routines[0].malformed);
    EXPECT_TRUE(r.routines[1].malformed);
    EXPECT_EQ(r.routines[2].labels.hour, QString("as 02:00"));
    EXPECT_EQ(launchedWords(), QStringList{"EXP"});
    EXPECT_EQ(count("stu_stu"), 0);
    EXPECT_EQ(count("bkp_bkp"), 0);
    EXPECT_EQ(count("exp_exp"), 1);
}

TEST_F(SchedulerTest, OnlyTheProjectsConfigurationRowCounts)
{
    // The schedule would be due, but its row belongs to another nickname than the project's, so
    // the engine finds no configuration.
    configure({"daily", Null, "02:00"}, {}, {}, "Zirq");
    Scheduler engine;
    record(engine);
    int shown = 0;
    // The signal is sent even when no row was found, so a receiver has to look at configRead
    // before using the labels. The call is direct, within GetData, so the count is final once
    // GetData returns.
    QObject::connect(&engine, &Scheduler::schedulesRead, [&](const CheckResult& r) {
        ++shown;
        EXPECT_FALSE(r.configRead);
    });
    const CheckResult r = engine.GetData(kAt0200);
    EXPECT_FALSE(r.configRead);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(count("stu_stu"), 0);
}

TEST_F(SchedulerTest, AFailedStartIsThatRoutinesAloneAndEveryRowIsWritten)
{
    configure({"daily", Null, "02:00"}, {"daily", Null, "02:00"}, {"daily", Null, "02:00"});
    Scheduler engine;
    // The recording launcher reads this flag at each start, so it only has to be set before
    // GetData.
    launchSucceeds = false;
    record(engine);
    const CheckResult r = engine.GetData(kAt0200);
    EXPECT_TRUE(r.started.isEmpty());
    EXPECT_EQ(r.failedStarts, (QStringList{"STU", "BKP", "EXP"}));
    // A run row stays in its table even though the program did not start.
    for (const char* t : {"stu_stu", "bkp_bkp", "exp_exp"})
        EXPECT_EQ(count(t), 1) << t;
    EXPECT_TRUE(ui::testing::shown().isEmpty());
}

TEST_F(SchedulerTest, TheDefaultLauncherRefusesAMissingOrPlainFile)
{
    QTemporaryDir dir;
    const QString plain = test::writeFile(dir.filePath("Qor_Corp"), "#!/bin/sh\n");
    EXPECT_FALSE(Scheduler::LaunchDetached(dir.filePath("missing"), {"STU"}, dir.path()));
    EXPECT_FALSE(Scheduler::LaunchDetached(plain, {"STU"}, dir.path()));      // not executable
    // Folders normally carry the execute permission too, so a check of that permission alone would
    // let this one through.
    EXPECT_FALSE(Scheduler::LaunchDetached(dir.path(), {"STU"}, dir.path())); // a folder
}

TEST_F(SchedulerTest, CleanUpRemovesRowsStartedMoreThanSixtyDaysBefore)
{
    // Passed to StartProcess as the current time, which puts the limit at 2025-04-04 02:00:00: a
    // start at 01:59:59 that day goes, one at 02:00:00 stays.
    const QDateTime now(QDate(2025, 6, 3), QTime(2, 0, 0));
    {
        db::Database d = core::openIndex();
        const QString sql = "INSERT INTO stu_stu (stu_project_nickname, stu_start) VALUES (?, ?)";
        d.exec(sql, {"Vidariziz", iso(now.addDays(-61))});
        d.exec(sql, {"Zirq", iso(now.addDays(-61))}); // any nickname
        d.exec(sql, {"Vidariziz", iso(now.addDays(-60).addSecs(-1))});
        d.exec(sql, {"Vidariziz", iso(now.addDays(-60))}); // exactly sixty days: stays
        d.exec(sql, {"Vidariziz", iso(now.addDays(-59))});
        d.exec(sql, {"Vidariziz", Null});      // never began: stays however old
        d.exec(sql, {"Vidariziz", QString()}); // likewise an empty start
        d.exec("INSERT INTO bkp_bkp (bkp_start) VALUES (?)", {iso(now.addDays(-400))}); // another table
    }
    Scheduler engine;
    record(engine);
    engine.StartProcess("STU", now);
    auto rs = core::openIndex().query("SELECT stu_start FROM stu_stu ORDER BY stu_id");
    QStringList starts;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        starts << (rs.isNull("stu_start") ? "null" : rs.text("stu_start"));
    // Three of the seven rows are gone. The last "null" is the row StartProcess has just added,
    // whose start is left for the routine to fill. The "" shows that a null QString is stored as
    // empty text, unlike a null QVariant.
    EXPECT_EQ(starts, (QStringList{iso(now.addDays(-60)), iso(now.addDays(-59)), "null", "", "null"}));
    // Only the table of the started word is cleaned, so even a 400-day-old backup row survives.
    EXPECT_EQ(count("bkp_bkp"), 1);
}

// Words are compared with case and spaces intact, and whatever matches no routine falls back to
// sch_scheduler. All four words in the loop therefore add a row there.
TEST_F(SchedulerTest, TheWordChoosesTheTableExactly)
{
    Scheduler engine;
    for (const QString& word : {QString("stu"), QString("STU "), QString(), QString("SCH")})
        engine.StartProcess(word);
    EXPECT_EQ(count("stu_stu"), 0);
    EXPECT_EQ(count("sch_scheduler"), 4);
    EXPECT_EQ(RunTableForWord("BKP").table, "bkp_bkp");
    EXPECT_EQ(RunTableForWord("EXP").table, "exp_exp");
    EXPECT_EQ(RunTableForWord("Exp").table, "sch_scheduler");
}

TEST_F(SchedulerTest, TheSchedulersRowHasItsStartAndGetsItsEnd)
{
    Scheduler engine;
    engine.StartProcess(QString());
    {
        auto rs = core::openIndex().query("SELECT * FROM sch_scheduler");
        ASSERT_EQ(rs.count(), 1);
        EXPECT_EQ(rs.text("sch_project_nickname"), "Vidariziz");
        const QDateTime start = QDateTime::fromString(rs.text("sch_start"), "yyyy-MM-dd HH:mm:ss");
        EXPECT_TRUE(start.isValid());
        // Two minutes of slack allow for a slow machine while still catching a start written in
        // another time zone.
        EXPECT_LT(std::abs(start.secsTo(QDateTime::currentDateTime())), 120);
        EXPECT_TRUE(rs.isNull("sch_end"));
    }
    // This row is inserted last but then gets key 0, so by key it is the older one and comes first
    // in the ordered query below. An end stamp on it would mean the newest row had been chosen by
    // something other than its key.
    core::openIndex().exec("INSERT INTO sch_scheduler (sch_project_nickname) VALUES ('older')");
    core::openIndex().exec("UPDATE sch_scheduler SET sch_id = 0 WHERE sch_project_nickname = 'older'");
    engine.EndProcess();
    auto rs = core::openIndex().query("SELECT sch_project_nickname AS n, sch_end FROM sch_scheduler ORDER BY sch_id");
    ASSERT_EQ(rs.count(), 2);
    EXPECT_TRUE(rs.isNull("sch_end")); // only the newest row
    rs.moveNext();
    EXPECT_FALSE(rs.isNull("sch_end"));
    EXPECT_TRUE(ui::testing::shown().isEmpty());
}

// Without a StartProcess before it there is no row to stamp, and EndProcess neither adds one nor
// reports an error.
TEST_F(SchedulerTest, EndProcessOnAnEmptyTableChangesNothingAndSaysNothing)
{
    Scheduler engine;
    engine.EndProcess();
    EXPECT_EQ(count("sch_scheduler"), 0);
    EXPECT_TRUE(ui::testing::shown().isEmpty());
}

// A plain SQLite integer key is one more than the largest present, so an emptied table would begin
// at 1 again. AUTOINCREMENT remembers the highest key ever used, which keeps a deleted run's key
// from pointing at a later run.
TEST_F(SchedulerTest, ADeletedNewestKeyIsNeverGivenAgain)
{
    Scheduler engine;
    engine.StartProcess("BKP");
    const qint64 first = core::openIndex().scalar("SELECT max(bkp_id) FROM bkp_bkp").toLongLong();
    core::openIndex().exec("DELETE FROM bkp_bkp");
    engine.StartProcess("BKP");
    EXPECT_GT(core::openIndex().scalar("SELECT max(bkp_id) FROM bkp_bkp").toLongLong(), first);
    engine.StartProcess(QString());
    const qint64 sch = core::openIndex().scalar("SELECT max(sch_id) FROM sch_scheduler").toLongLong();
    core::openIndex().exec("DELETE FROM sch_scheduler");
    engine.StartProcess(QString());
    EXPECT_GT(core::openIndex().scalar("SELECT max(sch_id) FROM sch_scheduler").toLongLong(), sch);
}

TEST_F(SchedulerTest, TheTimerIsPreciseAndNeverRestarted)
{
    Scheduler engine;
    QTimer* t = engine.timer();
    EXPECT_EQ(t->objectName(), "Timer1");
    EXPECT_EQ(t->interval(), 60000);
    // Qt's default coarse timer may be off by 5 percent, which is 3 seconds in 60, and a tick that
    // slips past a minute would miss the schedules of that minute.
    EXPECT_EQ(t->timerType(), Qt::PreciseTimer);
    EXPECT_FALSE(t->isActive());
    engine.StartProcess(QString());
    ASSERT_TRUE(t->isActive());
    // Starting a running QTimer stops it and registers it anew, normally under a new id, so an
    // unchanged id shows that it was left alone. A restart would push the next tick back by a full
    // minute.
    const int id = t->timerId();
    configure({"daily", Null, "02:00"}, {}, {});
    record(engine);
    engine.GetData(kAt0200); // a due routine switches it on again: it keeps running as it was
    EXPECT_EQ(t->timerId(), id);
    engine.EndProcess();
    EXPECT_FALSE(t->isActive());
}

// A run table gone: the failure is shown and the main program is started all the same.
TEST_F(SchedulerTest, AFailedStartProcessIsShownAndTheRoutineStillStarts)
{
    configure({"daily", Null, "02:00"}, {"daily", Null, "02:00"}, {});
    // Renamed instead of dropped, so that the same table can be put back for the following tests.
    core::openIndex().exec("ALTER TABLE stu_stu RENAME TO stu_stu_away");
    Scheduler engine;
    record(engine);
    engine.GetData(kAt0200);
    // Done before the assertions, since a failing ASSERT leaves the function at once and would
    // skip it.
    core::openIndex().exec("ALTER TABLE stu_stu_away RENAME TO stu_stu");
    EXPECT_EQ(launchedWords(), (QStringList{"STU", "BKP"}));
    ASSERT_EQ(ui::testing::shown().size(), 1);
    const auto& m = ui::testing::shown()[0];
    EXPECT_EQ(m.title, kCaption);
    EXPECT_EQ(m.style, ui::Critical);
    EXPECT_EQ(m.text, "Erro de SQL ou banco de dados ausente. Detalhe: no such table: stu_stu (SQLite 1)");
    EXPECT_EQ(count("bkp_bkp"), 1);
}

// An index database that is not there: one message at the scheduler's own start, then silent checks.
TEST_F(SchedulerTest, AMissingIndexDatabaseSpeaksOnceAtStart)
{
    const QString index = core::indexDbPath();
    ASSERT_TRUE(QFile::rename(index, index + ".away"));
    // Asked again while the file is away, because the message is compared with the path reported
    // in that state.
    const QString missing = core::indexDbPath();
    Scheduler engine;
    record(engine);
    engine.StartProcess(QString());
    const CheckResult r = engine.GetData(kAt0200);
    // A second check a minute later, to show that repeated checks add no further message.
    engine.GetData(kAt0200.addSecs(60));
    ASSERT_TRUE(QFile::rename(index + ".away", index));
    EXPECT_FALSE(r.configRead);
    EXPECT_TRUE(launches.empty());
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].text.toStdString(),
              ("3024 - Não foi possível encontrar o arquivo '" + missing + "'.").toStdString());
    EXPECT_EQ(ui::testing::shown()[0].title, kCaption);
    EXPECT_TRUE(engine.timer()->isActive()); // switched on before the database was touched
}

TEST_F(SchedulerTest, AnIndexDatabaseWithAnotherKeyIsRefused)
{
    const QString index = core::indexDbPath();
    ASSERT_TRUE(QFile::rename(index, index + ".away"));
    // The file exists but cannot be read as the index database, so the expected message is 3031
    // and not the 3024 of a missing file.
    test::writeFile(index, QByteArray(4096, 'x'));
    Scheduler engine;
    engine.StartProcess(QString());
    // QFile::rename does not overwrite, so the dummy has to go before the real database can
    // return.
    QFile::remove(index);
    ASSERT_TRUE(QFile::rename(index + ".away", index));
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].text, "3031 - Senha inválida ou arquivo não é um banco de dados: " + index);
}

// An installation made before the scheduler existed gets its table from the shipped copy.
TEST_F(SchedulerTest, TheSchemaUpgradeCarriesTheSchedulersTable)
{
    core::openIndex().exec("DROP TABLE sch_scheduler");
    ASSERT_EQ(core::UpgradeSchema(core::shippedIndexPath(), core::indexDbPath(), core::indexKey()), "");
    db::Database d = core::openIndex();
    // SQLite keeps the CREATE statement here; a table rebuilt from its column names alone would
    // lose the AUTOINCREMENT that the keys depend on.
    const QString sql = d.scalar("SELECT sql FROM sqlite_master WHERE name = 'sch_scheduler'").toString();
    EXPECT_TRUE(sql.contains("AUTOINCREMENT")) << sql.toStdString();
    d.exec("INSERT INTO sch_scheduler (sch_project_nickname) VALUES ('Vidariziz')");
    // Only the nickname was inserted, so the start time must come from the table's own definition.
    EXPECT_FALSE(d.query("SELECT sch_start FROM sch_scheduler").isNull("sch_start"));
}

} // namespace
