#pragma once
// Work that follows a commit (files taking their names, copies, removals, history rows), recorded
// in the index database in the same transaction as the data it completes. The routine does the
// steps right after its commit; a run killed in between, or a step that cannot be done now (a
// folder at the target's name, a share not mounted), leaves the record, and every start does the
// steps again until all are done (FinishPendingWork). A step is done only when its result is
// there: a renamed file counts only when the very file it recorded stands at the target, known by
// its size and a checksum of its bytes (what a remount or a copy keeps). A step that never can be
// done (its file gone, or not the bytes recorded) ends its record: it is told once, and what the
// record gives back is given back in the transaction that ends it. A sweep of leftovers never
// removes a name that a kept record holds (HeldNames).
#include "platform/db/Database.h"
#include "platform/paths/Paths.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <utility>

namespace qor::core {

inline constexpr const char* kPendingTable = "qor_pending";

// What a recovery left: steps that may still be done later (their records kept, told at every
// start) and files lost for good (their records ended, told once).
struct RecoveryReport {
    QStringList notDone;
    QStringList lost;
    int removalsNotDone = 0; // of the lines of notDone: removals, which come after every other step
    bool isEmpty() const { return notDone.isEmpty() && lost.isEmpty(); }
    // Every line, for a routine's own run, which has no earlier record to tell apart.
    QStringList all() const { return notDone + lost; }
    RecoveryReport& operator<<(const RecoveryReport& other)
    {
        notDone << other.notDone;
        lost << other.lost;
        removalsNotDone += other.removalsNotDone;
        return *this;
    }
};

// Key ranges (first, last), both included.
using KeyRanges = QVector<std::pair<qint64, qint64>>;

class PendingWork {
public:
    explicit PendingWork(const QString& routine) : routine_(routine) {}

    // The finished file `temp` (flushed, under a temporary name) takes the name `target`, over what
    // is there unless `replace` is false. Its identity (size and checksum) is taken now: call it
    // once the file is whole.
    void rename(const QString& temp, const QString& target, bool replace = true);
    // The same for a file whose bytes the commit itself still changes (a database): known by its
    // temporary name alone, which is unique by its random part. Never replaces.
    void renameByName(const QString& temp, const QString& target);
    // A copy of `source` (as it is now) takes the name `target`, made through a temporary file of
    // `tag` beside it.
    void copy(const QString& source, const QString& target, const QString& tag);
    // Nothing is to stand at `path` any more.
    void remove(const QString& path);
    // A row of the index database: its table and its columns' values, added with the end of the
    // record once every file step is done.
    void addRow(const QString& table, const QVector<std::pair<QString, QVariant>>& values);
    // What a lost file gives back: the rows of `table` in the database `database` (opened as a
    // statement, with the index database attached) whose `key` lies in `keys` get `flag` 0 again,
    // in the transaction that ends the record.
    void giveBack(const QString& database, const QString& table, const QString& key, const QString& flag,
                  const KeyRanges& keys);

    bool isEmpty() const { return steps_.isEmpty(); }
    qint64 id() const { return id_; }

    // Files that the run writes under temporary names of `tag` in `folder` before the commit that
    // records their steps, where no routine's sweep looks: marked first, in a commit of its own on
    // the index database, so that the recovery of a run cut short before its record removes them
    // (sparing the names kept records hold). The record takes the mark's place in its commit.
    void markTemporaries(db::Database& index, const QString& folder, const QString& tag);
    // A mark whose run ends without a record goes (its files must be gone already).
    void forgetMark(db::Database& index);

    // Records the steps in the open transaction of `conn`, on the index database attached as
    // `schema`. The folders of the files to be renamed are flushed first, once each, so that the
    // names the record holds outlive a power cut.
    void record(db::Database& conn, const QString& schema = QStringLiteral("main"));
    // After the commit: does the steps, then adds the rows and ends the record in one transaction.
    // A step not done yet keeps the record for the next start. `done` hears of each step done, by
    // its number.
    RecoveryReport finish(db::Database& index, const std::function<void(int step)>& done = {});

private:
    PendingWork(const QString& routine, qint64 id, const QJsonObject& work);
    friend RecoveryReport FinishPendingWork(db::Database& index, const QString& routine);
    friend void ConvertEarlierPendingWork(db::Database& index);

    QString routine_;
    qint64 id_ = 0;
    QJsonArray steps_;
    QJsonObject mark_; // a kept mark: its folder and tag
    // The files this process stamped when it took their identity: unchanged, they need no reading.
    QHash<QString, paths::FileStamp> seen_;
};

void ForgetPendingWork(db::Database& index, qint64 id);

// The box that tells of lost files, once: their routines run again as if they had never run.
void TellLost(const QStringList& lost);

// Finishes the work of every kept record (of `routine` alone when given), oldest first.
RecoveryReport FinishPendingWork(db::Database& index, const QString& routine = {});

// The names (without their folder) of every file that kept records hold: temporary names, which
// are unique by their random part, and targets.
QSet<QString> HeldNames(db::Database& index);

// Removes what a routine cut short before its commit left, sparing the names in `held`; returns a
// line per name it could not handle.
using LeftoverSweep = std::function<QStringList(const QSet<QString>& held)>;

// The one recovery of work cut short, which the start-up runs for every routine and each routine
// runs for itself before it starts: the records of `routine` (every record when empty) are
// finished, then the sweeps remove the leftovers no kept record holds. Opens the index database
// for writing first, so that its own interrupted transaction is rolled back.
RecoveryReport RecoverInterruptedWork(const QString& routine, const QVector<LeftoverSweep>& sweeps);

// Records that builds before the present one wrote, in the forms they used, made records of the
// present form, once (the schema upgrade of the index database runs it).
void ConvertEarlierPendingWork(db::Database& index);

} // namespace qor::core
