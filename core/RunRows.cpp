/*
 * Finds or adds the row of an automatic routine's run and stamps its start and end with the
 * database engine's local time. RunTableOf supplies the table and column names for both steps.
 * BeginRun returns the key of the row it stamped, and passing that key to EndRun closes the same
 * row.
 */
#include "core/RunRows.h"

#include "core/Config.h"

#include <optional>

namespace qor::core {

const RunTable& RunTableOf(Routine routine)
{
    // Indexed by the enum's value, so the rows must stay in the order of Routine: Reception,
    // Backup, Export.
    static const RunTable tables[] = {
        {"stu_stu", "stu_id", "stu_project_nickname", "stu_start", "stu_end"},
        {"bkp_bkp", "bkp_id", "bkp_project_nickname", "bkp_start", "bkp_end"},
        {"exp_exp", "exp_id", "exp_project_nickname", "exp_start", "exp_end"},
    };
    return tables[static_cast<int>(routine)];
}

qint64 BeginRun(db::Database& index, Routine routine)
{
    // Names come from the fixed table above; nothing from outside reaches these statements.
    const RunTable& t = RunTableOf(routine);
    // One step against the scheduler adding a row meanwhile; inside a caller's transaction, that one.
    std::optional<db::Transaction> tx;
    if (!index.inTransaction())
        tx.emplace(index);
    const db::RecordSet newest = index.query(QStringLiteral("SELECT %1 AS run_key, %2 AS run_start FROM %3 "
                                                            "ORDER BY %1 DESC LIMIT 1")
                                                 .arg(t.key, t.start, t.table));
    qint64 key = 0;
    // Only the newest row is looked at. With row 8 newest and its start empty, 8 is stamped; with
    // 8 already started, a new row is added, even if row 7 was never started.
    if (newest.count() > 0 && newest.text("run_start").isEmpty()) {
        key = newest.integer("run_key");
    } else {
        index.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(t.table, t.nickname), {kProjectNickname});
        key = index.lastInsertId();
    }
    index.exec(
        QStringLiteral("UPDATE %1 SET %2 = datetime('now', 'localtime') WHERE %3 = ?").arg(t.table, t.start, t.key),
        {key});
    if (tx)
        tx->commit();
    return key;
}

void EndRun(db::Database& index, Routine routine, qint64 key)
{
    const RunTable& t = RunTableOf(routine);
    // On an empty table MAX yields NULL, no row matches and nothing is written.
    if (key > 0)
        index.exec(
            QStringLiteral("UPDATE %1 SET %2 = datetime('now', 'localtime') WHERE %3 = ?").arg(t.table, t.end, t.key),
            {key});
    else
        index.exec(QStringLiteral("UPDATE %1 SET %2 = datetime('now', 'localtime') WHERE %3 = (SELECT MAX(%3) FROM %1)")
                       .arg(t.table, t.end, t.key));
}

} // namespace qor::core
