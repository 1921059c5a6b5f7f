#pragma once
// The run's commit: the marks of the exported transactions, made on the statement's connection by
// another thread while the file is written, committed in one transaction with the record of the
// file's rename; then the rename and the end of the run's row.
#include "platform/db/Database.h"

#include <QString>
#include <future>

namespace qor::exporting {
class ExportOutput;
} // namespace qor::exporting

namespace qor::exporting::detail {

// The schema name of the index database attached to the statement's connection.
inline const QString kIndexSchema = QStringLiteral("idx");

class RunCommit {
public:
    // `statement` (closed when there is none) outlives the commit; `maxId`: the last transaction
    // of the run; `runKey`: its row in exp_exp.
    RunCommit(db::Database& statement, qint64 maxId, qint64 runKey)
        : statement_(statement), maxId_(maxId), runKey_(runKey)
    {
    }
    RunCommit(const RunCommit&) = delete;
    RunCommit& operator=(const RunCommit&) = delete;

    void startMarks();
    // `out`: the finished file; nullptr for a run without one.
    void commitRun(ExportOutput* out);
    void dropMarks() noexcept;

private:
    void takeMarks();

    db::Database& statement_;
    const qint64 maxId_;
    const qint64 runKey_;
    // The connection is moved into the marks' task and taken back from its result.
    std::future<db::Database> marks_;
};

} // namespace qor::exporting::detail
