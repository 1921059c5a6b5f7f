#pragma once
// Rows of the automatic routines' run tables (stu_stu, bkp_bkp, exp_exp): the scheduler adds one
// before it starts a routine; the routine stamps its start and end.
#include "platform/db/Database.h"

#include <QString>

namespace qor::core {

enum class Routine { Reception, Backup, Export };

// Names of one run table and its columns.
struct RunTable {
    QString table;
    QString key;
    QString nickname;
    QString start;
    QString end;
};
const RunTable& RunTableOf(Routine routine);

// The routine begins: its newest row is stamped while that row's start is empty (the row the
// scheduler added for this run); otherwise a row is added and stamped. Returns the row's key.
// Database failures are thrown (db::Error).
qint64 BeginRun(db::Database& index, Routine routine);

// The routine ends: stamps the end of row `key`, or of the newest row when `key` is 0.
void EndRun(db::Database& index, Routine routine, qint64 key = 0);

} // namespace qor::core
