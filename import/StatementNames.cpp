/*
 * Builds and reads back statement file names, and uses them to number and find the databases in a
 * folder. The name is the only source consulted: no database is opened to learn its kind, due date
 * or currency. Building and parsing must agree on field order and widths, because the parser
 * locates each field by position after working out the sequence length.
 */
#include "import/StatementNames.h"

#include "platform/paths/Paths.h"

namespace qor::import {

namespace {

const QString kPrefix = QStringLiteral("Vemla");
const QString kPattern = QStringLiteral("Vemla*.DAT");

QString stamp(const QDateTime& t)
{
    return t.toString("ddMMyyyyHHmmss");
}

// An empty text is refused too, so toInt() is not reached with nothing to convert.
bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c < '0' || c > '9')
            return false;
    return !s.isEmpty();
}

std::optional<QDateTime> readStamp(QStringView s)
{
    if (!allDigits(s))
        return std::nullopt;
    // Day comes first in the text: "05032024143000" gives 5 March 2024, 14:30:00. Impossible dates
    // such as 31 February fail the validity test below.
    const QDate d(s.mid(4, 4).toInt(), s.mid(2, 2).toInt(), s.mid(0, 2).toInt());
    const QTime t(s.mid(8, 2).toInt(), s.mid(10, 2).toInt(), s.mid(12, 2).toInt());
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    return QDateTime(d, t);
}

std::optional<QDate> readDate(QStringView s, int yearDigits)
{
    if (!allDigits(s))
        return std::nullopt;
    // Two-digit years land in 2000 to 2099: "240305" with yearDigits 2 gives 5 March 2024.
    const int year = s.left(yearDigits).toInt() + (yearDigits == 2 ? 2000 : 0);
    const QDate d(year, s.mid(yearDigits, 2).toInt(), s.mid(yearDigits + 2, 2).toInt());
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

} // namespace

QString buildStatementName(const StatementName& n)
{
    // Three is a minimum width: 7 becomes "007", while 1000 keeps its four digits.
    const QString seq = QStringLiteral("%1").arg(n.sequence, 3, 10, QChar('0'));
    switch (n.kind) {
    case StatementKind::TF:
        return kPrefix + seq + stamp(n.imported) + n.due.toString("yyMMdd") + "_TF.DAT";
    case StatementKind::LW:
        return kPrefix + seq + n.due.toString("yyyyMMdd") + stamp(n.imported) + n.currency + "_LW.DAT";
    case StatementKind::TQ:
        break;
    }
    return kPrefix + seq + stamp(n.imported) + n.due.toString("yyyyMMdd") + ".DAT";
}

std::optional<StatementName> parseStatementName(const QString& fileName)
{
    if (!fileName.startsWith(kPrefix, Qt::CaseInsensitive))
        return std::nullopt;
    StatementName n;
    int fixedLength; // everything but the sequence
    // The longer endings are tested first, since they also end in ".DAT" and would otherwise be
    // taken for TQ.
    if (fileName.endsWith("_LW.DAT", Qt::CaseInsensitive)) {
        n.kind = StatementKind::LW;
        fixedLength = 5 + 8 + 14 + 1 + 7;
    } else if (fileName.endsWith("_TF.DAT", Qt::CaseInsensitive)) {
        n.kind = StatementKind::TF;
        fixedLength = 5 + 14 + 6 + 7;
    } else if (fileName.endsWith(".DAT", Qt::CaseInsensitive)) {
        fixedLength = 5 + 14 + 8 + 4;
    } else {
        return std::nullopt;
    }
    // The sequence length is what remains: a TQ name of 34 characters less 31 fixed ones leaves 3
    // digits, one of 35 leaves 4. This also guarantees that the fixed-position cuts below stay
    // inside the name.
    const int seqDigits = int(fileName.size()) - fixedLength;
    if (seqDigits != 3 && seqDigits != 4)
        return std::nullopt;
    const QStringView s(fileName);
    if (!allDigits(s.mid(5, seqDigits)))
        return std::nullopt;
    n.sequence = s.mid(5, seqDigits).toInt();
    const int at = 5 + seqDigits;

    std::optional<QDateTime> imported;
    std::optional<QDate> due;
    switch (n.kind) {
    case StatementKind::TQ:
        imported = readStamp(s.mid(at, 14));
        due = readDate(s.mid(at + 14, 8), 4);
        break;
    case StatementKind::TF:
        imported = readStamp(s.mid(at, 14));
        due = readDate(s.mid(at + 14, 6), 2);
        break;
    case StatementKind::LW:
        due = readDate(s.mid(at, 8), 4);
        imported = readStamp(s.mid(at + 8, 14));
        n.currency = s.at(at + 22);
        break;
    }
    if (!imported || !due)
        return std::nullopt;
    n.imported = *imported;
    n.due = *due;
    return n;
}

int nextStatementSequence(const QString& importDir)
{
    // A count of matching files of every kind, not the highest sequence plus one: 12 files give
    // 13, whatever their numbers.
    return int(paths::listFiles(importDir, {kPattern}).size()) + 1;
}

QString findStatementDatabase(const QString& importDir, StatementKind kind, const QDate& due, QChar currency)
{
    for (const QString& file : paths::listFiles(importDir, {kPattern})) {
        const auto n = parseStatementName(file);
        if (!n || n->kind != kind)
            continue;
        // A TF year is compared by its last two digits because parsing cannot restore the century:
        // 1998 is written as 98 and read back as 2098.
        const bool sameDue =
            kind == StatementKind::TF ? n->due.toString("yyMMdd") == due.toString("yyMMdd") : n->due == due;
        if (sameDue && (kind != StatementKind::LW || n->currency == currency))
            return file;
    }
    return {};
}

} // namespace qor::import
