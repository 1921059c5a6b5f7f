#pragma once
// The listing of the history window: every ".DAT" file of the import folder, then the
// account-summary groups of the index database.
#include "history/HistoryTypes.h"
#include "platform/db/Database.h"

#include <QString>
#include <QVector>

namespace qor::history {

inline const QString kCompanyNotFound = QStringLiteral("Não encontrado");

// "LW4410", refined to "- Real", "- Dólar" or "- Real e Dólar"; "Vidariziz" for the others.
QString StatementTypeText(const QString& fileName);
// Due date as the list shows it (TQ and LW dd/mm/yyyy, TF dd/mm/yy); empty for a name that
// follows none of the layouts.
QString StatementDueText(const QString& fileName);
// Company of a statement database: the first non-blank company name, else the LW file summary's
// account name, else "Não encontrado" (also for a file that cannot be read).
QString StatementCompanyName(const QString& path);

// SQL condition (with its parameters appended) selecting a group's summary rows.
QString GroupCondition(const SummaryGroup& group, db::Params* params);

// The import folder as it lies on disk; empty, with `*error` set, when it is not configured or
// does not exist.
QString ImportFolder(const QString& importDir, QString* error);

// Appends one row per ".DAT" file of `importDir` (any letter case, sorted by name). Returns an
// error text when the folder is missing; an unreadable file never stops the listing.
QString ListStatements(const QString& importDir, QVector<HistoryRow>* rows);
// Appends the summary groups of the index database, newest month first (month before year).
QString ListSummaryGroups(QVector<HistoryRow>* rows);
// Both; the rows of one part are listed even when the other fails (the errors are joined).
QString ListHistory(const QString& importDir, QVector<HistoryRow>* rows);

} // namespace qor::history

namespace qor::history {
// Whether some transaction of a statement database was exported. Returns an error text
// ("number description"), empty on success.
QString StatementWasExported(const QString& path, bool* exported);
} // namespace qor::history
