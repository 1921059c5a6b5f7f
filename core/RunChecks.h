#pragma once
#include "core/RunRows.h"
#include "platform/db/Database.h"

#include <QString>

namespace qor::core {

// True when the routine's newest run (greatest id) lacks its start or its end. An empty table is
// no unfinished run. Database failures are thrown (db::Error).
bool NewestRunUnfinished(db::Database& index, Routine routine);
// The warning shown for that routine.
QString UnfinishedRunMessage(Routine routine);

// Warn about an automatic routine whose newest run lacks its start or end. Each opens the index
// database itself and shows at most one message; failures are thrown (db::Error).
void VerificaRotinaSTU();
void VerificaRotinaBKP();
void VerificaRotinaEXP();

} // namespace qor::core
