#pragma once
// The import history of one listed statement, or the summary line of an account-summary group.
#include "history/HistoryTypes.h"

#include "platform/failure/Failure.h"

#include <QString>
#include <QVector>
#include <optional>

namespace qor::history {

struct FileHistoryRow {
    QString reference; // "Dt.Referência"
    QString file;      // "Arquivo"
    QString imported;  // "Dt.Importação"
    QString count;     // "Qt.Registros"
    QString type;      // "Tipo"
};

// Rows for `selected` (a statement file name or a group key); `group` gives the group's fields
// when the row is a summary group. Rows read before a failure stay in `rows`; the failure comes
// back, none on success.
std::optional<Failure> LoadFileHistory(const QString& selected, const SummaryGroup* group,
                                       QVector<FileHistoryRow>* rows);

// "dd/mm/yyyy" of a stored date ("yyyy-mm-dd[ hh:mm:ss]"); other texts as they are.
QString DayText(const QString& stored);

} // namespace qor::history
