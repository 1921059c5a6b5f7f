/*
 * Removes what was imported in a range of days and renumbers the statement databases left behind.
 * The folder is first divided into names to delete and names to keep, and the new numbers are
 * worked out, with nothing changed yet. Then register rows are deleted, files are set aside and
 * renamed, and index references are rewritten, all before one commit. A failure up to that point
 * undoes the renames and restores the files; afterwards the removal is finished and the session's
 * current statement is brought up to date.
 */
#include "history/Purge.h"

#include "core/Databases.h"
#include "core/Globals.h"
#include "history/FileRemoval.h"
#include "history/HistoryDelete.h"
#include "history/HistoryList.h"
#include "import/StatementNames.h"
#include "platform/failure/Failure.h"
#include "platform/paths/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace qor::history {

// Both ends are tested against today first, so a range that is both in the future and reversed
// gets the first message. A single day, today included, passes.
QString CheckPurgeDates(const QDate& start, const QDate& end, const QDate& today)
{
    if (start > today || end > today)
        return QStringLiteral("As datas para exclusão não podem ser maior que a data atual.");
    if (start > end)
        return QStringLiteral("A data inicial não pode ser maior que a data final.");
    return {};
}

namespace {
struct Listed {
    QString name;
    import::StatementName parsed;
};

QString withoutDat(const QString& name)
{
    return name.endsWith(QLatin1String(".DAT"), Qt::CaseInsensitive) ? name.left(name.size() - 4) : name;
}

// Carries the new names into every index table that names a statement database.
void renameReferences(db::Database& index, const QMap<QString, QString>& renamed)
{
    // Each rename is held with and without ".DAT", since some columns store the bare name. NOCASE
    // lets a stored name match whatever its ASCII letter case.
    index.exec(QStringLiteral("CREATE TEMP TABLE qor_renum (old TEXT PRIMARY KEY COLLATE NOCASE, new TEXT, "
                              "oldkey TEXT COLLATE NOCASE, newkey TEXT)"));
    for (auto it = renamed.cbegin(); it != renamed.cend(); ++it)
        index.exec(QStringLiteral("INSERT INTO temp.qor_renum VALUES (?, ?, ?, ?)"),
                   {it.key(), it.value(), withoutDat(it.key()), withoutDat(it.value())});
    struct Ref {
        const char* table;
        const char* column;
        bool key; // named without ".DAT"
    };
    static const Ref refs[] = {{"VemlaHistory", "NomeArquivoGerado", false},
                               {"TOV_ArquivosImportados", "TOV_ArquivoGerado", false},
                               {"CMP_Company", "CMP_File", true},
                               {"CDM_CardMember", "CDM_File", true}};
    // Through a marked name first, so that one statement may take a name another one leaves.
    for (const Ref& r : refs) {
        const QString t = QString::fromLatin1(r.table), c = QString::fromLatin1(r.column);
        const QString oldCol = r.key ? QStringLiteral("oldkey") : QStringLiteral("old");
        const QString newCol = r.key ? QStringLiteral("newkey") : QStringLiteral("new");
        // With 003 becoming 002 and 004 becoming 003, the rows now hold char(1) plus the new name,
        // so neither equals a plain name still waiting in the table.
        index.exec(QStringLiteral("UPDATE %1 SET %2 = char(1) || m.%4 FROM temp.qor_renum AS m "
                                  "WHERE %1.%2 = m.%3 COLLATE NOCASE")
                       .arg(t, c, oldCol, newCol));
    }
    for (const Ref& r : refs) {
        const QString t = QString::fromLatin1(r.table), c = QString::fromLatin1(r.column);
        // Dropping the first character of the marked values leaves the plain new name; unmarked
        // rows are not touched.
        index.exec(QStringLiteral("UPDATE %1 SET %2 = substr(%2, 2) WHERE substr(%2, 1, 1) = char(1)").arg(t, c));
    }
    index.exec(QStringLiteral("DROP TABLE temp.qor_renum"));
}
} // namespace

PurgeResult PurgeImportedData(const QString& importDir, const QDate& start, const QDate& end)
{
    PurgeResult r;
    const QString folder = ImportFolder(importDir, &r.error);
    if (folder.isEmpty())
        return r;
    const QDir dir(folder);
    auto inRange = [&](const QDate& d) { return d >= start && d <= end; };

    // Everything is listed and judged before anything changes; names of no known layout stay.
    QStringList toDelete;
    QVector<Listed> remaining;
    for (const QString& name : paths::listFiles(folder, {QStringLiteral("Vemla*.DAT")})) {
        // The import day comes from the file name, not from the file's date on disk. Directories
        // are skipped along with names that do not parse.
        const auto f = import::parseStatementName(name);
        if (!f || !QFileInfo(dir.filePath(name)).isFile())
            continue;
        if (inRange(f->imported.date()))
            toDelete << name;
        else
            remaining.append({name, *f});
    }
    // Of the LW archives, only those whose names begin with LW4410 are considered. `day` is filled
    // by the pattern that matches.
    for (const QString& name : paths::listFiles(folder, {QStringLiteral("*.txt")})) {
        QDate day;
        const bool archive =
            IsTqArchive(name, &day) ||
            (name.startsWith(QLatin1String("LW4410"), Qt::CaseInsensitive) && IsLwArchive(name, nullptr, &day));
        if (archive && inRange(day))
            toDelete << name;
    }
    // Checked before any change; exactly kMaxStatements files still pass.
    if (remaining.size() > kMaxStatements) {
        r.error = QStringLiteral("A pasta de importação tem mais de %1 arquivos importados; "
                                 "a renumeração não é possível.")
                      .arg(kMaxStatements);
        return r;
    }
    // Old numbers set the new order and names break ties, so sequences 3, 7, 7 become 1, 2, 3 in a
    // repeatable way.
    std::stable_sort(remaining.begin(), remaining.end(), [](const Listed& a, const Listed& b) {
        return a.parsed.sequence != b.parsed.sequence ? a.parsed.sequence < b.parsed.sequence : a.name < b.name;
    });
    QMap<QString, QString> renamed;
    for (int n = 0; n < remaining.size(); ++n) {
        import::StatementName renumbered = remaining[n].parsed;
        renumbered.sequence = n + 1;
        const QString to = import::buildStatementName(renumbered);
        // Files that already carry the right number stay out of the map and are not renamed.
        if (to != remaining[n].name)
            renamed.insert(remaining[n].name, to);
    }
    // Only databases are tested for use, archives are not. The test comes before any file moves or
    // row changes.
    for (const QString& name : toDelete + renamed.keys()) {
        if (name.endsWith(QLatin1String(".DAT"), Qt::CaseInsensitive) && db::isInUse(dir.filePath(name))) {
            r.error =
                QStringLiteral("O arquivo %1 está em uso. Feche as telas que o utilizam e tente novamente.").arg(name);
            return r;
        }
    }

    try {
        db::Database index = core::openIndex();
        FileRemoval removal(index);
        FileRenames renames(index);
        // A failure before the commit: every file back, and those that cannot are told with it.
        const auto failed = [&](const QString& error) {
            // Renames go back first: when 001 was set aside and 002 took its name, 001 cannot
            // return until that name is free.
            QStringList back = renames.undo();
            back << removal.restore();
            r.error = back.isEmpty() ? error : error + '\n' + back.join('\n');
            return r;
        };
        try {
            db::Transaction t(index);
            // Purge dates are compared by day: [start, end + 1).
            const db::Params window = {start.toString(QStringLiteral("yyyy-MM-dd")),
                                       end.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))};
            // The exclusive upper bound keeps times on the last day: for an end of 2024-03-31,
            // "2024-03-31 15:20" sorts below "2024-04-01".
            index.exec(
                QStringLiteral("DELETE FROM TOV_ArquivosImportados WHERE TOV_DataExpurgo >= ? AND TOV_DataExpurgo < ?"),
                window);
            index.exec(
                QStringLiteral("DELETE FROM AIM_ArquivosImportados WHERE AIM_DataExpurgo >= ? AND AIM_DataExpurgo < ?"),
                window);
            index.exec(QStringLiteral("DELETE FROM Vidariziz WHERE CMR_DataExpurgo >= ? AND CMR_DataExpurgo < ?"),
                       window);

            // Purged files leave before the renames, so a kept file can take a name they held.
            for (const QString& name : toDelete)
                if (const QString e = removal.setAside(dir.filePath(name)); !e.isEmpty())
                    return failed(e);
            for (auto it = renamed.cbegin(); it != renamed.cend(); ++it)
                renames.add(dir.filePath(it.key()), dir.filePath(it.value()));
            if (const QString e = renames.apply(); !e.isEmpty())
                return failed(e);
            renameReferences(index, renamed);
            removal.record();
            ReachRemovalStage(RemovalStage::SetAside);
            // failed() is used only above this commit; past it the files are no longer put back,
            // and what the finishing steps report goes into the notes.
            t.commit();
        } catch (const db::Error& e) {
            return failed(FormatFailure(e, FailureLayout::NumberJoined));
        }
        ReachRemovalStage(RemovalStage::Committed);
        r.notes << renames.finish();
        r.notes << removal.finish();
    } catch (const db::Error& e) {
        r.error = FormatFailure(e, FailureLayout::NumberJoined);
        return r;
    }
    r.deleted = toDelete;
    r.renamed = renamed;
    // Reached only when the purge went through. A renamed current statement follows its new name
    // and a deleted one is cleared, so the session does not keep a name that is gone.
    if (renamed.contains(core::gstrArquivoSelecionado()))
        core::session().setStatementFile(renamed.value(core::gstrArquivoSelecionado()));
    else if (toDelete.contains(core::gstrArquivoSelecionado()))
        core::session().setStatementFile({});
    return r;
}

} // namespace qor::history
