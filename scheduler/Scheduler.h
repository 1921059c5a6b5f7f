#pragma once
// The scheduler's work without its window: the once-a-minute schedule check, the run rows it
// writes and the start of the main program for each routine that falls due.
#include "core/RunRows.h"
#include "platform/db/Database.h"
#include "scheduler/ScheduleCheck.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>

namespace qor::scheduler {

// The window's caption, also the tip of the icon and the title of the scheduler's messages.
inline const QString kCaption = QStringLiteral("Scheduler [Sorbela - Vidariziz]");
// The project's version, major.minor.revision.
QString VersionText();

// The run table a kind word opens a row in: "STU", "BKP" and "EXP" (exactly) their routine's,
// every other word sch_scheduler.
const core::RunTable& RunTableForWord(const QString& word);

// Number shown for an index database that is not there.
inline constexpr int kFileNotFound = Failure::kFileNotFound;

struct CheckResult {
    bool configRead = false; // the configuration row was found and read
    std::array<RoutineCheck, 3> routines;
    QStringList started;      // words whose main program was started
    QStringList failedStarts; // words whose main program could not be started
};

class Scheduler : public QObject {
    Q_OBJECT
public:
    // Starts `program` with `arguments` in `folder`, without a shell and without waiting for it.
    // False when it could not be started.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments, const QString& folder)>;

    explicit Scheduler(QObject* parent = nullptr);

    void setLauncher(Launcher launcher) { launcher_ = std::move(launcher); }

    // Timer1: a check every 60 seconds while on.
    QTimer* timer() { return &timer_; }
    // Switches Timer1 on unless it already runs (restarting it would delay the next check).
    void switchOn();
    void switchOff();

    // The main program of the installation.
    static QString mainProgram();

    // The schedule check at the clock's time, or at `now`.
    CheckResult GetData();
    CheckResult GetData(const QDateTime& now);

    // Opens a row in the kind's run table after removing its rows started more than sixty days
    // before now. Failures are shown (critical, titled with the caption) and not passed on.
    void StartProcess(const QString& strAux);
    void StartProcess(const QString& strAux, const QDateTime& now);
    // Switches Timer1 off and stamps the end of the newest scheduler run.
    void EndProcess();

    // The launcher used unless a test sets another: QProcess::startDetached on an executable file.
    static bool LaunchDetached(const QString& program, const QStringList& arguments, const QString& folder);

signals:
    // The check has read the schedules (before it starts any routine); the window shows them.
    void schedulesRead(const qor::scheduler::CheckResult& result);

private:
    QTimer timer_;
    Launcher launcher_;
};

} // namespace qor::scheduler
