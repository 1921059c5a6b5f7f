#pragma once
// Work that follows a commit (files taking their names, copies, removals, history rows), recorded
// in the index database in the same transaction as the data it completes. The routine does the
// steps right after its commit; a run killed in between, or a step that cannot be done now (a
// folder at the target's name, a share not mounted), leaves the record, and every start does the
// steps again until all are done (FinishPendingWork). A step is done only when its result is
// there: a renamed file counts only when the very file it recorded stands at the target. A sweep
// of leftovers never removes a name that a kept record holds (HeldNames).
#include "platform/db/Database.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <functional>

namespace qor::core {

inline constexpr const char* kPendingTable = "qor_pending";

class PendingWork {
public:
    explicit PendingWork(const QString& routine) : routine_(routine) {}

    // The finished file `temp` (flushed, under a temporary name) takes the name `target`, over what
    // is there unless `replace` is false. Its identity is taken now: call it once the file is whole.
    // Cheap enough for thousands of files (one lstat each).
    void rename(const QString& temp, const QString& target, bool replace = true);
    // A copy of `source` (as it is now) takes the name `target`, made through a temporary file of
    // `tag` beside it. Done when `target` holds a file of the source's size and time.
    void copy(const QString& source, const QString& target, const QString& tag);
    // Nothing is to stand at `path` any more.
    void remove(const QString& path);
    // A row of the index database, added with the end of the record once every file step is done.
    void addRow(const QString& sql, const QVariantList& params);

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
    // After the commit: does the steps, then adds the rows and forgets the record in one
    // transaction. Returns a line per step not done; the record then stays for the next start.
    // `done` hears of each step done, by its number.
    QStringList finish(db::Database& index, const std::function<void(int step)>& done = {});

private:
    PendingWork(const QString& routine, qint64 id, const QJsonArray& steps) : routine_(routine), id_(id), steps_(steps)
    {
    }
    friend QStringList FinishPendingWork(db::Database& index, const QString& routine);

    QString routine_;
    qint64 id_ = 0;
    QJsonArray steps_;
    QJsonObject mark_; // a kept mark: its folder and tag
};

// Records of an earlier version, which named no steps: their routine takes them over.
struct EarlierPendingWork {
    qint64 id = 0;
    QJsonObject work;
};
QVector<EarlierPendingWork> ListEarlierPendingWork(db::Database& index, const QString& routine);
void ForgetPendingWork(db::Database& index, qint64 id);

// How the line of a removal that could not be done begins.
inline const QString kRemovalFailed = QStringLiteral("Não foi possível excluir o arquivo ");

// Finishes the work of every kept record (of `routine` alone when given), oldest first. Returns a
// line per step not done, in Portuguese with the file's name.
QStringList FinishPendingWork(db::Database& index, const QString& routine = {});

// The names (without their folder) of every file that kept records hold: temporary names, which
// are unique by their random part, and targets.
QSet<QString> HeldNames(db::Database& index);

// Removes what a routine cut short before its commit left, sparing the names in `held`; returns a
// line per name it could not handle.
using LeftoverSweep = std::function<QStringList(const QSet<QString>& held)>;

// The one recovery of work cut short, which the start-up runs for every routine and each routine
// runs for itself before it starts: the records of `routine` (every record when empty) are
// finished, then the sweeps remove the leftovers no kept record holds. Opens the index database
// for writing first, so that its own interrupted transaction is rolled back. Returns a line per
// step or name not handled.
QStringList RecoverInterruptedWork(const QString& routine, const QVector<LeftoverSweep>& sweeps);

} // namespace qor::core
