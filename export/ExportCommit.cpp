#include "export/ExportCommit.h"

#include "core/Databases.h"
#include "core/PendingWork.h"
#include "core/RunRows.h"
#include "export/ExportFailure.h"
#include "export/ExportOutput.h"
#include "export/ExportRun.h"
#include "platform/process/StageHook.h"
#include "platform/ui/Ui.h"

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <vector>

namespace qor::exporting {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

platform::StageHook<ExportStage> gStageHook;

void reachStage(ExportStage s)
{
    gStageHook.reach(s);
}

const QString kMarkExported =
    QStringLiteral("UPDATE TRA_Transacao SET TRA_Export = 1 WHERE TRA_Id <= ? AND TRA_Export = 0");

// Marks the run's transactions, returning them as ranges of their ids: what a file lost for good
// gives back. One statement: a read before the write would not wait for another writer's lock.
core::KeyRanges mark(db::Database& conn, qint64 maxId)
{
    db::Statement update = conn.prepare(kMarkExported + QStringLiteral(" RETURNING TRA_Id"));
    update.bindInt64(1, maxId);
    std::vector<qint64> ids;
    while (update.step())
        ids.push_back(update.columnInt64(0));
    std::sort(ids.begin(), ids.end());
    core::KeyRanges ranges;
    for (const qint64 id : ids)
        if (!ranges.isEmpty() && ranges.back().second + 1 == id)
            ranges.back().second = id;
        else
            ranges.push_back({id, id});
    return ranges;
}

} // namespace

namespace detail {

// The marks and the record of the file's rename in one commit, then the rename. A crash in between,
// or a rename that cannot be done now (a folder at the target's name, the folder away), keeps the
// record: every start tries again and says so until the file has its name.
void RunCommit::commitRun(ExportOutput* out)
{
    if (!statement_.isOpen() && !marks_.valid()) {
        db::Database index = core::openIndex();
        core::EndRun(index, core::Routine::Export, runKey_);
        return;
    }
    core::PendingWork work(kExportRoutine);
    const bool marked = marks_.valid();
    core::KeyRanges ranges;
    if (marked) {
        ranges = takeMarks(); // the marks' transaction is open (its failure: dropMarks() by the caller)
    } else {
        statement_.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    try {
        if (out)
            out->checkTarget();
        if (!marked)
            ranges = mark(statement_, maxId_);
        if (out) {
            work.rename(out->tempPath(), out->target());
            work.giveBack(statement_.path(), QStringLiteral("TRA_Transacao"), QStringLiteral("TRA_Id"),
                          QStringLiteral("TRA_Export"), ranges);
            work.record(statement_, kIndexSchema);
        }
        reachStage(ExportStage::Marked);
        statement_.commit();
    } catch (...) {
        statement_.rollback();
        throw;
    }
    // The committed file is the record's from here: no failure after this removes it.
    if (out) {
        out->hold();
        reachStage(ExportStage::Committed);
    }
    db::Database index = core::openIndex();
    if (out) {
        if (const QStringList failed = work.finish(index).all(); !failed.isEmpty())
            throw Failure(Failure::kPathFileAccess, failed.join(kCrLf));
    }
    core::EndRun(index, core::Routine::Export, runKey_);
}

// The marks begin in another thread on the statement's connection, moved into their task: this
// thread cannot touch it until takeMarks() has it back. The file is written meanwhile.
void RunCommit::startMarks()
{
    marks_ = std::async(std::launch::async, [conn = std::move(statement_), maxId = maxId_]() mutable {
        // Deferred: the index database is locked only by the commit's own record.
        conn.exec(QStringLiteral("BEGIN"));
        core::KeyRanges marked = mark(conn, maxId);
        return Marks{std::move(conn), std::move(marked)};
    });
}

// The connection back from the marks' task, with what they marked; the progress window is
// repainted while they run.
core::KeyRanges RunCommit::takeMarks()
{
    while (marks_.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        ui::DoEvents();
    Marks m = marks_.get();
    statement_ = std::move(m.conn);
    return std::move(m.marked);
}

// After a failure: the marks' task is waited for and their transaction undone.
void RunCommit::dropMarks() noexcept
{
    try {
        if (marks_.valid())
            statement_ = std::move(marks_.get().conn);
    } catch (...) {
        // The task's connection went with its failure, its transaction rolled back.
    }
    try {
        if (statement_.isOpen() && statement_.inTransaction())
            statement_.rollback();
    } catch (...) {
    }
}

} // namespace detail

namespace testing {
void setStageHook(std::function<void(ExportStage)> hook)
{
    gStageHook.set(std::move(hook));
}
} // namespace testing

} // namespace qor::exporting
