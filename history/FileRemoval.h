#pragma once
// Deleting and renaming a set of files together with database changes. Every file is first moved
// aside in its own folder, under a hidden name that keeps its own, and the index database records
// in the same transaction what becomes of it; only after the commit is it deleted or given its new
// name. A crash before the commit leaves files that the next start puts back; one after it leaves
// records that the next start finishes.
#include "core/PendingWork.h"
#include "platform/db/Database.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace qor::history {

// The routine of the records of the files set aside by committed changes.
inline const QString kRemovalRoutine = QStringLiteral("history");

class FileRemoval {
public:
    // `index`: the connection whose transaction the deletion belongs to.
    explicit FileRemoval(db::Database& index);
    FileRemoval(const FileRemoval&) = delete;
    FileRemoval& operator=(const FileRemoval&) = delete;
    // Puts back whatever was moved aside and not finished.
    ~FileRemoval();

    // Moves `path` aside for its deletion. Returns an error text, empty on success.
    QString setAside(const QString& path);
    // Records the deletions in the open transaction, just before its commit.
    void record();
    // Before the commit: puts every file moved aside back under its name. Returns a line for each
    // one that could not go back.
    QStringList restore();
    // After the commit: deletes the files moved aside; returns a line for each one that could not
    // be deleted (the next start tries again).
    QStringList finish();
    int count() const { return moved_.size(); }

private:
    struct Moved {
        QString original;
        QString aside;
    };
    db::Database& index_;
    QVector<Moved> moved_;
    core::PendingWork work_;
};

// Renames files to new names in the same folder without overwriting anything; all or none.
class FileRenames {
public:
    explicit FileRenames(db::Database& index);
    FileRenames(const FileRenames&) = delete;
    FileRenames& operator=(const FileRenames&) = delete;
    ~FileRenames();

    void add(const QString& from, const QString& to) { plan_.append({from, to, {}}); }
    // Before the commit: moves every file aside and records its new name in the open transaction;
    // a new name that another file holds is refused. Returns an error text, empty on success; on
    // failure every file is back under its old name (the lines of those that are not follow).
    QString apply();
    // After the commit: gives every file its new name; returns a line for each one that could not
    // take it (the next start tries again).
    QStringList finish();
    // Before the commit: gives every file its old name back; returns the failures.
    QStringList undo();

private:
    struct Step {
        QString from;
        QString to;
        QString temp;
    };
    db::Database& index_;
    QVector<Step> plan_;
    int temped_ = 0; // steps whose file is under its temporary name
    core::PendingWork work_;
};

// The sweep of the start-up's recovery: the files set aside by changes that never committed, in
// the configured import folder, back under their own names (those `held` by a record excepted).
QStringList SetAsideLeftovers(const QSet<QString>& held);

// Points of a deletion or purge: every file set aside, and the commit done.
enum class RemovalStage { SetAside, Committed };
void ReachRemovalStage(RemovalStage stage);

namespace testing {
// Called at each stage a deletion or purge reaches (a test stops the process there); empty for none.
void setRemovalStageHook(std::function<void(RemovalStage)> hook);
} // namespace testing

} // namespace qor::history
