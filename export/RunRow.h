#pragma once
// The export's row in the run table exp_exp. (A shared helper for the three routines' run
// tables is on its way; these two keep the same rules for the export until it lands.)
#include "platform/db/Database.h"

namespace qor::exporting {

// Adds a row and stamps its start; with `claimScheduled`, the newest row is stamped instead
// while its start is empty (the row the scheduler added for this run). Returns the row's key.
qint64 BeginExportRun(db::Database& index, bool claimScheduled);
// Stamps the end of the run's row.
void EndExportRun(db::Database& index, qint64 key);

} // namespace qor::exporting
