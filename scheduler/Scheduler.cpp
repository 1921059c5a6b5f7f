#include "scheduler/Scheduler.h"

#include "platform/clock/Clock.h"
#include "platform/failure/Failure.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/TextHelpers.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Ui.h"

#include <QFileInfo>
#include <QProcess>

namespace qor::scheduler {

namespace {

// Engine codes that the system shows under numbers of its own.

// The index database, or a failure that says it is not there.
db::Database openIndexDatabase()
{
    const QString path = core::indexDbPath();
    if (!QFileInfo(path).isFile())
        throw db::Error(QStringLiteral("Não foi possível encontrar o arquivo '%1'.").arg(path), kFileNotFound);
    return core::openIndex(db::Mode::ReadWrite);
}

QString iso(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

QString VersionText()
{
    return QStringLiteral("%1.%2.%3").arg(QOR_VERSION_MAJOR).arg(QOR_VERSION_MINOR).arg(QOR_VERSION_PATCH);
}

const core::RunTable& RunTableForWord(const QString& word)
{
    static const core::RunTable scheduler{"sch_scheduler", "sch_id", "sch_project_nickname", "sch_start", "sch_end"};
    for (core::Routine r : kRoutines)
        if (word == RoutineWord(r))
            return RunTableOf(r);
    return scheduler;
}

Scheduler::Scheduler(QObject* parent) : QObject(parent), launcher_(&Scheduler::LaunchDetached)
{
    timer_.setObjectName(QStringLiteral("Timer1"));
    timer_.setInterval(60000);
    // A coarse timer may fire seconds early or late: two checks in one minute, or none.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { GetData(); });
}

void Scheduler::switchOn()
{
    if (!timer_.isActive())
        timer_.start();
}

void Scheduler::switchOff()
{
    timer_.stop();
}

QString Scheduler::mainProgram()
{
    return paths::app(QStringLiteral("Qor_Corp"));
}

bool Scheduler::LaunchDetached(const QString& program, const QStringList& arguments, const QString& folder)
{
    const QFileInfo file(program);
    if (!file.isFile() || !file.isExecutable())
        return false;
    return QProcess::startDetached(program, arguments, folder);
}

CheckResult Scheduler::GetData()
{
    return GetData(Clock::now());
}

CheckResult Scheduler::GetData(const QDateTime& now)
{
    CheckResult result;
    // The main program's settings window saves the row while this program runs: read at every tick.
    // A missing or locked index database ends the check silently; the next tick tries again.
    if (core::config().reload().failure)
        return result;
    if (const core::ConfigRow& row = core::config().row(); row.exists()) {
        try {
            // Each routine on its own: a schedule that does not convert stops only its routine.
            for (core::Routine r : kRoutines) {
                const Schedule s{row.value(TypeColumn(r)), row.value(PeriodColumn(r)), row.value(TimeColumn(r))};
                result.routines[static_cast<int>(r)] = CheckRoutine(r, s, now);
            }
            result.configRead = true;
        } catch (const db::Error&) {
            return result; // a column the row lacks
        }
    }
    emit schedulesRead(result);

    const QString program = mainProgram();
    for (core::Routine r : kRoutines) {
        if (!result.routines[static_cast<int>(r)].due)
            continue;
        const QString word = RoutineWord(r);
        StartProcess(word, now);
        if (launcher_(program, {word}, platform::installation()))
            result.started << word;
        else
            result.failedStarts << word;
    }
    return result;
}

void Scheduler::StartProcess(const QString& strAux)
{
    StartProcess(strAux, Clock::now());
}

void Scheduler::StartProcess(const QString& strAux, const QDateTime& now)
{
    switchOn();
    try {
        db::Database index = openIndexDatabase();
        const core::RunTable& t = RunTableForWord(strAux);
        // A run that never began (empty start) stays, however old.
        index.exec(QStringLiteral("DELETE FROM %1 WHERE %2 <> '' AND %2 < ?").arg(t.table, t.start),
                   {iso(now.addDays(-60))});
        index.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(t.table, t.nickname), {core::kProjectNickname});
    } catch (const db::Error& e) {
        ui::MsgBox(FormatFailure(e, FailureLayout::NumberDashText), ui::Critical | ui::OKOnly, kCaption);
    }
}

void Scheduler::EndProcess()
{
    switchOff();
    try {
        db::Database index = openIndexDatabase();
        index.exec(QStringLiteral("UPDATE sch_scheduler SET sch_end = datetime('now', 'localtime')"
                                  " WHERE sch_id = (SELECT MAX(sch_id) FROM sch_scheduler)"));
    } catch (const db::Error& e) {
        ui::MsgBox(FormatFailure(e, FailureLayout::NumberDashText), ui::Critical | ui::OKOnly, kCaption);
    }
}

} // namespace qor::scheduler
