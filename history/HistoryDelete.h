#pragma once
// Deletion of listed statements and account-summary groups with their archived files, register
// rows and history rows. Each deletion is all or nothing: files are moved aside, the index
// database changes run in one transaction, and only after its commit are the files removed.
#include "history/HistoryTypes.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace qor::history {

// The confirmation asked before a row is deleted.
QString DeleteQuestion(const HistoryRow& row);

// Archive patterns of the imports (letter case ignored).
// TQ: "Cu", "Em", "Ga" or "Me" + 14 digits (day first) + "tq.txt".
bool IsTqArchive(const QString& fileName, QDate* importDay = nullptr);
// LW: <received name without extension, upper case> + "_" + 14 digits + counter + ".txt".
// `receivedName` gets the received file's name (with ".txt").
bool IsLwArchive(const QString& fileName, QString* receivedName = nullptr, QDate* importDay = nullptr);

struct DeleteResult {
    QString error;     // nothing was deleted when not empty
    QStringList notes; // what was expected but not found or left in place
};

// A statement database of the import folder (TQ, TF or LW layout).
DeleteResult DeleteStatement(const QString& importDir, const QString& fileName);
// An account-summary group of the index database.
DeleteResult DeleteSummaryGroup(const QString& importDir, const SummaryGroup& group);

} // namespace qor::history
