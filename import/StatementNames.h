#pragma once
// File names of the statement databases in the import folder, in their three layouts:
//   TQ  Vemla + sequence + DDMMYYYYHHMMSS (import) + YYYYMMDD (due) + ".DAT"
//   TF  Vemla + sequence + DDMMYYYYHHMMSS (import) + YYMMDD (statement date) + "_TF.DAT"
//   LW  Vemla + sequence + YYYYMMDD (due) + DDMMYYYYHHMMSS (import) + currency letter + "_LW.DAT"
// The sequence has three digits, four from the thousandth file on (what follows moves right).
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace qor::import {

enum class StatementKind { TQ, TF, LW };

struct StatementName {
    StatementKind kind = StatementKind::TQ;
    int sequence = 0;
    QDateTime imported; // to the second
    QDate due;          // TF names keep two digits of the year: read back as 20YY
    QChar currency;     // LW only (the file-type letter)
};

QString buildStatementName(const StatementName& name);
// Reads a file name (not a path) back; nothing when it follows none of the layouts. Letter case
// of the prefix and the ending does not matter.
std::optional<StatementName> parseStatementName(const QString& fileName);

// Sequence of a new statement database: 1 + the files matching "Vemla*.DAT" in the folder.
int nextStatementSequence(const QString& importDir);

// First statement database of the folder (in name order) of that kind and due date (and, for
// LW, currency letter); empty when there is none.
QString findStatementDatabase(const QString& importDir, StatementKind kind, const QDate& due, QChar currency = QChar());

} // namespace qor::import
