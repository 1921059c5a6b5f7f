#pragma once
// The start-up's recovery of every routine cut short: the one recovery of work after a commit,
// with each routine's sweep of what a run cut short before its commit left. The program and its
// kill tests run the same.
#include "core/PendingWork.h"
#include "export/ExportRun.h"
#include "history/FileRemoval.h"
#include "masterdata/Migration.h"
#include "platform/failure/Failure.h"
#include "reception/Backup.h"

#include <QStringList>

namespace qor::app {

// Returns a line per step or name that could not be handled yet, and per file lost.
inline core::RecoveryReport RecoverAtStart()
{
    core::RecoveryReport report;
    try {
        report.notDone << history::RecoverImportFolder();
        report << core::RecoverInterruptedWork({}, {&history::SetAsideLeftovers, &exporting::ExportLeftovers,
                                                    &masterdata::MigrationLeftovers, &reception::BackupLeftovers});
    } catch (const std::exception& e) {
        report.notDone << FormatFailure(e, FailureLayout::TextNumber);
    }
    return report;
}

} // namespace qor::app
