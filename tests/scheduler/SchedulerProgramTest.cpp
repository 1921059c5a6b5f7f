// The built qor_scheduler_corp in a temporary installation, headless, with a stand-in main program.
#include "tests/scheduler/SchedulerFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

using namespace qor;
using test::SchedulerTest;

namespace {

const QVariant Null;

class SchedulerProgramTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        program_ = QDir(inst().app()).filePath("qor_scheduler_corp");
        if (!QFileInfo(program_).isExecutable())
            GTEST_SKIP() << "qor_scheduler_corp was not built";
        record_ = QDir(inst().app()).filePath("stub-arguments.txt");
        QFile::remove(record_);
        QFile::remove(main());
    }
    void TearDown() override
    {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
        SchedulerTest::TearDown();
    }

    QString main() const { return QDir(inst().app()).filePath("Qor_Corp"); }

    // A main program that only records its arguments, one line per start.
    void stubMain()
    {
        test::writeFile(main(), "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + record_.toUtf8() + "'\n");
        QFile::setPermissions(main(), QFile::permissions(main()) | QFileDevice::ExeOwner);
    }

    // The reception due daily at the minute the scheduler starts in (from second 50 on it waits for the
    // next minute, so the start-up check falls in the same one).
    void receptionDueNow()
    {
        while (QTime::currentTime().second() >= 50)
            QThread::msleep(200);
        configure({"daily", Null, QTime::currentTime().toString("HH:mm")}, {}, {});
    }

    void start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QOR_UI_NONINTERACTIVE", "1");
        proc_.setProcessEnvironment(env);
        proc_.setWorkingDirectory(QDir::tempPath());
        proc_.start(program_, {});
        ASSERT_TRUE(proc_.waitForStarted(10000));
    }

    // Polls until `done` holds or 30 seconds pass.
    template <class F> bool waitFor(F done)
    {
        for (int i = 0; i < 300; ++i) {
            if (done())
                return true;
            QThread::msleep(100);
        }
        return done();
    }

    QString program_;
    QString record_;
    QProcess proc_;
};

TEST_F(SchedulerProgramTest, StartsTheDueRoutineOnceAndStampsItsEndAtSigterm)
{
    stubMain();
    receptionDueNow();
    start();
    ASSERT_TRUE(waitFor([&] { return !test::readFile(record_).isEmpty(); }))
        << proc_.readAllStandardError().toStdString();
    QThread::msleep(300); // a second start would have come right after the first
    EXPECT_EQ(test::readFile(record_), "STU\n");
    EXPECT_EQ(count("stu_stu"), 1);
    EXPECT_EQ(count("bkp_bkp"), 0);
    ASSERT_EQ(count("sch_scheduler"), 1);
    EXPECT_TRUE(core::openIndex().query("SELECT sch_end FROM sch_scheduler").isNull("sch_end"));
    EXPECT_EQ(proc_.state(), QProcess::Running);

    proc_.terminate(); // SIGTERM, as at the session's end
    ASSERT_TRUE(proc_.waitForFinished(15000));
    EXPECT_EQ(proc_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc_.exitCode(), 0);
    EXPECT_FALSE(core::openIndex().query("SELECT sch_end FROM sch_scheduler").isNull("sch_end"));
}

TEST_F(SchedulerProgramTest, WithoutTheMainProgramTheRowIsWrittenAndTheSchedulerRunsOn)
{
    receptionDueNow();
    start();
    ASSERT_TRUE(waitFor([&] { return count("stu_stu") == 1; })) << proc_.readAllStandardError().toStdString();
    QThread::msleep(300);
    EXPECT_EQ(proc_.state(), QProcess::Running);
    EXPECT_EQ(count("sch_scheduler"), 1);
    proc_.terminate();
    ASSERT_TRUE(proc_.waitForFinished(15000));
    EXPECT_EQ(proc_.exitCode(), 0);
}

} // namespace
