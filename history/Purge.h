#pragma once
// Purge of everything imported in a range of days, and the renumbering of the statement
// databases that remain.
#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

namespace qor::history {

// Checks the chosen days against today; returns the message to show, empty when acceptable.
QString CheckPurgeDates(const QDate& start, const QDate& end, const QDate& today);

struct PurgeResult {
    QString error;                  // nothing was changed when not empty
    QStringList deleted;            // file names removed from the import folder
    QMap<QString, QString> renamed; // old file name -> new file name
    QStringList notes;              // files that could not be removed after the commit
};

// Most statement databases the numbering can hold.
inline constexpr int kMaxStatements = 1000;

// Deletes the statement databases and archived statement files of `importDir` imported from
// `start` to `end` (both days included), the rows of the two registers and of the card register
// whose purge date falls in those days, and renumbers the remaining statement databases from
// 001, carrying the new names into the index database and the current statement.
PurgeResult PurgeImportedData(const QString& importDir, const QDate& start, const QDate& end);

} // namespace qor::history
