#pragma once
// Kills a routine (SIGKILL) at seeded random moments in a child process of the test program, each
// time followed by what the next start does, and checks the routine's invariants after each.
// QOR_KILL_COUNT sets the kills per routine (10) and QOR_KILL_SEED the seed, for a long run.
#include "app/Recovery.h"
#include "core/Databases.h"
#include "core/PendingWork.h"
#include "export/ExportRun.h"
#include "history/FileRemoval.h"
#include "masterdata/Migration.h"
#include "platform/ui/Ui.h"
#include "tests/support/Child.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace qor::test::kill {

inline int killCount()
{
    const int n = qEnvironmentVariableIntValue("QOR_KILL_COUNT");
    return n > 0 ? n : 10;
}

// The same seed gives the same moments for a routine.
inline QRandomGenerator generatorFor(const char* routine)
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("QOR_KILL_SEED").toUInt(&ok);
    return QRandomGenerator((ok ? seed : 34u) ^ qHash(QByteArray(routine)));
}

// Runs the routine in a child; kills it after `delayMs` unless it ended before (never when
// negative). Returns whether it was killed; *ms how long it ran, *code its exit code.
inline bool runRoutine(const QString& app, const QString& routine, const QMap<QString, QString>& values, int delayMs,
                       qint64* ms = nullptr, int* code = nullptr)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_KILL_APP", app);
    env.insert("QOR_KILL_ROUTINE", routine);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        env.insert(it.key(), it.value());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    test::startChild(child, "RandomKillRoutine");
    EXPECT_TRUE(child.waitForStarted());
    bool killed = false;
    if (!child.waitForFinished(delayMs < 0 ? 300000 : delayMs)) {
        child.kill(); // SIGKILL
        child.waitForFinished(60000);
        killed = true;
    }
    if (ms)
        *ms = t.elapsed();
    if (code)
        *code = child.exitCode();
    // A child that killed itself at a named stage counts as killed.
    if (!killed && child.exitStatus() == QProcess::CrashExit)
        killed = true;
    return killed;
}

// Records of work a commit left for after it (opened for writing, as the start does first).
inline int pendingWork()
{
    db::Database index = core::openIndex();
    int n = 0;
    if (index.hasTable(QString::fromLatin1(core::kPendingTable)))
        n += index.scalar(QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(core::kPendingTable)).toInt();
    return n;
}

// A next start: the configuration read, then the recovery of every routine.
inline core::RecoveryReport nextStart()
{
    core::config().reload();
    return app::RecoverAtStart();
}

// What the next start does before anything else: the recovery of every routine.
inline void recoverAsAtStart()
{
    ui::testing::clear();
    const core::RecoveryReport report = nextStart();
    EXPECT_EQ(report.notDone, QStringList());
    EXPECT_EQ(report.lost, QStringList());
    EXPECT_EQ(ui::testing::shownTexts(), QStringList());
    db::Database index = core::openIndex(db::Mode::ReadOnly);
    EXPECT_EQ(index.scalar("PRAGMA integrity_check").toString(), "ok");
    if (index.hasTable(core::kPendingTable)) {
        EXPECT_EQ(index.scalar(QStringLiteral("SELECT count(*) FROM ") + core::kPendingTable).toInt(), 0);
    }
}

// After a kill between a commit and the renames it recorded, the two ways a file could be lost: a
// folder standing at the target's name, and the target's folder away (a share not mounted yet).
// Each keeps the record and is told, naming the file, at every start until the next start that
// can give the file its name; `done` checks the routine's end then.
inline void renameWaitsForItsTarget(const QString& folder, const QString& target,
                                    const std::function<void()>& killAtCommit, const std::function<void()>& done)
{
    const auto toldAtTwoStarts = [&] {
        for (int start = 0; start < 2; ++start) {
            const QStringList told = nextStart().notDone;
            EXPECT_TRUE(told.join('\n').contains(target)) << told.join('\n').toStdString();
            EXPECT_EQ(pendingWork(), 1);
        }
    };
    {
        SCOPED_TRACE("a folder at the target's name");
        killAtCommit();
        ASSERT_TRUE(QDir().mkdir(target));
        toldAtTwoStarts();
        ASSERT_TRUE(QDir().rmdir(target));
        recoverAsAtStart();
        done();
    }
    {
        SCOPED_TRACE("the target's folder away, then back");
        killAtCommit();
        const QString away = folder + ".fora";
        ASSERT_TRUE(QDir().rename(folder, away));
        toldAtTwoStarts();
        ASSERT_TRUE(QDir().rename(away, folder));
        recoverAsAtStart();
        done();
    }
}

// Files that only a run cut short leaves: hidden names, journals, the pending endings.
inline QStringList leftovers(const QString& dir)
{
    QStringList out;
    for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (f.startsWith('.') || f.contains("-journal") || f.contains(".importando") || f.contains(".removendo") ||
            f.startsWith("qt_temp"))
            out << f;
    return out;
}

// Kills the routine `kills` times at random moments within the time of a whole run (timed by a
// first run, which must end well); `prepare` readies the inputs of each run, `check` the
// invariants after the recovery. Prints the kills that came before the routine's end.
inline void killRepeatedly(const QString& app, const QString& routine, const QMap<QString, QString>& values,
                           const std::function<void()>& prepare, const std::function<void()>& check)
{
    prepare();
    qint64 whole = 0;
    ASSERT_FALSE(runRoutine(app, routine, values, -1, &whole));
    recoverAsAtStart();
    check();
    QRandomGenerator random = generatorFor(routine.toLatin1().constData());
    int killed = 0, finished = 0;
    const int kills = killCount();
    for (int i = 0; i < kills && !::testing::Test::HasFatalFailure(); ++i) {
        prepare();
        const int delay = int(random.bounded(qint64(whole * 11 / 10) + 1));
        SCOPED_TRACE(QStringLiteral("%1: kill %2 after %3 ms").arg(routine).arg(i).arg(delay).toStdString());
        qint64 ms = 0;
        if (runRoutine(app, routine, values, delay, &ms))
            ++killed;
        else
            whole = std::min(whole, ms); // the first run may have been slower (a cold start)
        if (pendingWork() > 0)
            ++finished;
        recoverAsAtStart();
        check();
    }
    std::printf("%s: %d runs, %d killed before their end, %d of them after a commit that left work for the "
                "recovery (whole run %lld ms)\n",
                qPrintable(routine), kills, killed, finished, whole);
}

inline QSet<QString> asSet(const QStringList& l)
{
    return QSet<QString>(l.cbegin(), l.cend());
}

} // namespace qor::test::kill
