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
#include <chrono>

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
    if (marked)
        takeMarks(); // the marks' transaction is open (its failure: dropMarks() by the caller)
    else
        statement_.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    try {
        if (out)
            out->checkTarget();
        if (!marked)
            statement_.exec(kMarkExported, {maxId_});
        if (out) {
            work.rename(out->tempPath(), out->target());
            work.record(statement_, kIndexSchema);
        }
        reachStage(ExportStage::Marked);
        statement_.commit();
    } catch (...) {
        statement_.rollback();
        throw;
    }
    db::Database index = core::openIndex();
    if (out) {
        out->hold();
        reachStage(ExportStage::Committed);
        if (const QStringList failed = work.finish(index); !failed.isEmpty())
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
        conn.exec(kMarkExported, {maxId});
        return std::move(conn);
    });
}

// The connection back from the marks' task; the progress window is repainted while they run.
void RunCommit::takeMarks()
{
    while (marks_.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        ui::DoEvents();
    statement_ = marks_.get();
}

// After a failure: the marks' task is waited for and their transaction undone.
void RunCommit::dropMarks() noexcept
{
    try {
        if (marks_.valid())
            statement_ = marks_.get();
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
