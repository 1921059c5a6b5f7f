/*
 * Stamps the start and the end of a run in exp_exp with the database's local time; the key
 * BeginExportRun returns is what EndExportRun needs to find the row again.
 */
#include "export/RunRow.h"

#include "core/Config.h"

namespace qor::exporting {

qint64 BeginExportRun(db::Database& index, bool claimScheduled)
{
    db::Transaction tx(index);
    qint64 key = 0;
    if (claimScheduled) {
        const db::RecordSet newest = index.query("SELECT exp_id, exp_start FROM exp_exp ORDER BY exp_id DESC LIMIT 1");
        if (newest.count() > 0 && newest.text("exp_start").isEmpty())
            key = newest.integer("exp_id");
    }
    // Still 0 when no claim was asked for, the table is empty or its newest row already has a
    // start.
    if (key == 0) {
        index.exec("INSERT INTO exp_exp (exp_project_nickname) VALUES (?)", {kProjectNickname});
        key = index.lastInsertId();
    }
    index.exec("UPDATE exp_exp SET exp_start = datetime('now', 'localtime') WHERE exp_id = ?", {key});
    tx.commit();
    return key;
}

void EndExportRun(db::Database& index, qint64 key)
{
    index.exec("UPDATE exp_exp SET exp_end = datetime('now', 'localtime') WHERE exp_id = ?", {key});
}

} // namespace qor::exporting
