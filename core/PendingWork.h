#pragma once
// Work that remains after a commit (file copies, renames, removals, history rows), recorded in
// the index database in the same transaction as the data it completes. The routine does the work
// right after its commit and then forgets the record; a run killed in between leaves the record,
// and the next start finishes the work from it. Every step of such work can run twice.
#include "platform/db/Database.h"

#include <QJsonObject>
#include <QString>
#include <QVector>

namespace qor::core {

inline constexpr const char* kPendingTable = "qor_pending";

struct PendingWork {
    qint64 id = 0;
    QJsonObject work;
};

// Records `work` of `routine` in the open transaction of `conn`, on the index database attached
// as `schema` ("main" when `conn` is the index database itself). Returns the record's id.
qint64 RecordPendingWork(db::Database& conn, const QString& routine, const QJsonObject& work,
                         const QString& schema = QStringLiteral("main"));

// The records of `routine`, oldest first.
QVector<PendingWork> ListPendingWork(db::Database& index, const QString& routine);

// Drops a record whose work is done.
void ForgetPendingWork(db::Database& index, qint64 id);

} // namespace qor::core
