#pragma once
// One installation per test suite; each test starts with empty run tables, no configuration row
// and a scheduler whose program starts are recorded instead of made.
#include "core/Config.h"
#include "core/Databases.h"
#include "platform/paths/Paths.h"
#include "scheduler/Scheduler.h"
#include "tests/support/SharedInstall.h"

#include <QStringList>
#include <memory>

namespace qor::test {

struct Launch {
    QString program;
    QStringList arguments;
    QString folder;
};

class SchedulerTest : public SharedInstall {
protected:
    SchedulerTest()
        : SharedInstall("DELETE FROM cfg_config; DELETE FROM stu_stu; DELETE FROM bkp_bkp; DELETE FROM exp_exp;"
                        " DELETE FROM sch_scheduler;")
    {
    }
    void SetUp() override
    {
        SharedInstall::SetUp();
        launches.clear();
        launchSucceeds = true;
    }

    // Sends the engine's program starts to `launches`.
    void record(scheduler::Scheduler& engine)
    {
        engine.setLauncher([this](const QString& program, const QStringList& args, const QString& folder) {
            launches.push_back({program, args, folder});
            return launchSucceeds;
        });
    }
    QStringList launchedWords() const
    {
        QStringList out;
        for (const auto& l : launches)
            out << l.arguments.join(' ');
        return out;
    }

    struct Row {
        QVariant type, period, time;
    };
    // The configuration row with the three schedules (reception, backup, export).
    static void configure(const Row& stu, const Row& bkp, const Row& exp,
                          const QString& nickname = core::kProjectNickname)
    {
        core::openIndex().exec(
            "INSERT INTO cfg_config (cfg_project_nickname, cfg_stu_type, cfg_stu_period, cfg_stu_time,"
            " cfg_bkp_type, cfg_bkp_period, cfg_bkp_time, cfg_exp_type, cfg_exp_period, cfg_exp_time)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {nickname, stu.type, stu.period, stu.time, bkp.type, bkp.period, bkp.time, exp.type, exp.period, exp.time});
    }
    static qint64 count(const QString& table)
    {
        return core::openIndex().scalar("SELECT count(*) FROM " + table).toLongLong();
    }

    std::vector<Launch> launches;
    bool launchSucceeds = true;
};

} // namespace qor::test
