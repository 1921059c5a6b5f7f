#pragma once
// The run's commit: the marks of the exported transactions, made on the statement's connection by
// another thread while the file is written, committed in one transaction with the record of the
// file's rename (and of the marks it gives back should the file be lost for good); then the rename
// and the end of the run's row.
#include "core/PendingWork.h"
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
    // The connection is moved into the marks' task and taken back from its result, with the
    // transactions it marked.
    struct Marks {
        db::Database conn;
        core::KeyRanges marked;
    };
    core::KeyRanges takeMarks();

    db::Database& statement_;
    const qint64 maxId_;
    const qint64 runKey_;
    std::future<Marks> marks_;
};

} // namespace qor::exporting::detail
