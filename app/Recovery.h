#pragma once
// The start-up's recovery of every routine cut short: the one recovery of work after a commit,
// with each routine's sweep of what a run cut short before its commit left (after what builds that
// recorded nothing left in the import folder is made whole). The program and its kill tests run
// the same.
#include "core/Config.h"
#include "core/PendingWork.h"
#include "export/ExportRun.h"
#include "history/FileRemoval.h"
#include "import/StatementWrite.h"
#include "masterdata/Migration.h"
#include "platform/failure/Failure.h"
#include "reception/Backup.h"

#include <QStringList>

namespace qor::app {

// The start has read the configuration already. Returns a line per step or name that could not be handled yet, and per
// file lost.
inline core::RecoveryReport RecoverAtStart()
{
    core::RecoveryReport report;
    try {
        const QString importDir = core::config().importDirectory();
        import::RollBackStatementJournals(importDir);
        import::ConvertEarlierImportFiles(importDir);
        report << core::RecoverInterruptedWork({}, {&import::ImportLeftovers, &history::SetAsideLeftovers,
                                                    &exporting::ExportLeftovers, &masterdata::MigrationLeftovers,
                                                    &reception::BackupLeftovers});
    } catch (const std::exception& e) {
        report.notDone << FormatFailure(e, FailureLayout::TextNumber);
    }
    return report;
}

} // namespace qor::app
