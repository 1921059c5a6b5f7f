/*
 * Loads employee limits from a workbook sheet into table Employee. The sheet is read and checked
 * before the database is opened, so an unreadable cell stops the import with nothing stored. Then
 * each row updates its card or inserts it, all in one transaction that is committed even when a
 * row fails. Cells pass through cellText as text, and wholeNumber turns card and limit back into
 * numbers.
 */
#include "masterdata/LimitImport.h"

#include "core/Databases.h"
#include "platform/failure/Failure.h"
#include "platform/sheet/SheetReader.h"

#include <QLocale>

#include <cmath>
#include <optional>

namespace qor::masterdata {

namespace {

// Columns count from 1: card, name, degree, e-mail, limit.
constexpr int kColA = 1, kColB = 2, kColC = 3, kColD = 4, kColE = 5;

// Whole numbers as plain digits, whatever their size; others with a decimal comma.
QString numberText(double v)
{
    // The bound lies under 2^63 (about 9.22e18), so the cast cannot overflow. 1500 gives "1500"
    // and 1234.5 gives "1234,5", which wholeNumber refuses.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.2e18)
        return QString::number(qint64(v));
    // Every digit it holds, so that no fraction reads as a whole number.
    return QString::number(v, 'g', QLocale::FloatingPointShortest).replace('.', ',');
}

QString cellText(const sheet::Cell& c)
{
    switch (c.type) {
    case sheet::CellType::Empty:
        return {};
    case sheet::CellType::Text:
        return c.text;
    case sheet::CellType::Number:
        return numberText(c.number);
    case sheet::CellType::Date: {
        const QDateTime at = c.dateTime();
        // A date cell that holds no valid date falls back to its plain number.
        if (!at.isValid())
            return numberText(c.number);
        if (at.time() == QTime(0, 0))
            return at.toString(QStringLiteral("dd/MM/yyyy"));
        return at.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    }
    return {};
}

// Digits with an optional leading minus that fit 64 bits; nothing otherwise.
std::optional<qint64> wholeNumber(const QString& text, bool signAllowed)
{
    qsizetype i = 0;
    const bool negative = signAllowed && text.startsWith('-');
    if (negative)
        ++i;
    // At most 18 digits, so n * 10 stays within 64 bits without a check in the loop. An empty text
    // and a lone "-" are refused here too.
    if (i >= text.size() || text.size() - i > 18)
        return std::nullopt;
    qint64 n = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - '0');
    }
    return negative ? -n : n;
}

QString failed(const QString& reason)
{
    return kLimitImportFailed + QStringLiteral("\r\n") + reason;
}

[[noreturn]] void notConvertible()
{
    throw ConversionError(qor::Failure::numberDescription(qor::Failure::kTypeMismatch));
}

} // namespace

QString ExcelReader(const sheet::Sheet& sheet, int firstRow, int firstCol, int lastRow, int lastCol,
                    const QString& separator, bool withSheetName)
{
    QString out = withSheetName ? sheet.name + ' ' : QString();
    // Both ends of the range count, and the separator follows the last cell too.
    for (int row = firstRow; row <= lastRow; ++row)
        for (int col = firstCol; col <= lastCol; ++col)
            out += cellText(sheet.cell(row, col)) + separator;
    return out;
}

LimitImportResult ImportVemlaIndex(const QString& path)
{
    LimitImportResult result;
    sheet::Sheet cells;
    {
        // The workbook lives only in this block; the rows go on in `cells`.
        sheet::Workbook book;
        QString error = book.open(path);
        if (error.isEmpty())
            error = book.readSheet(1, &cells);
        // The rows read, up to the first without a card, hold no cell that reads as what it is not.
        qint32 lastRow = 1;
        // Row 1 is skipped as data. With cards in rows 2 to 4 the loop ends at lastRow 4, and
        // A2:E4 is checked; a gap in column A ends the list.
        while (error.isEmpty() && !ExcelReader(cells, lastRow + 1, kColA, lastRow + 1, kColA).isEmpty())
            ++lastRow;
        if (error.isEmpty())
            error = cells.unreadable(2, kColA, lastRow, kColE);
        if (!error.isEmpty()) {
            result.error = failed(FormatFailure(kWorkbookUnreadable, error, FailureLayout::NumberText));
            return result;
        }
    }
    QString rowError;
    try {
        db::Database index = core::openIndex();
        db::Transaction transaction(index);
        db::Statement update = index.prepare(
            QStringLiteral("UPDATE Employee SET empl_Name = ?, empl_degree = ?, empl_email = ?, empl_limit = ?"
                           " WHERE empl_Account = ?"));
        db::Statement insert = index.prepare(
            QStringLiteral("INSERT INTO Employee (empl_Account, empl_Name, empl_degree, empl_email, empl_limit)"
                           " VALUES (?, ?, ?, ?, ?)"));
        try {
            for (int row = 2;; ++row) {
                QString account = ExcelReader(cells, row, kColA, row, kColA);
                // Tested before blanks are removed: a cell of blanks does not end the list but
                // fails as a card number.
                if (account.isEmpty())
                    break;
                const QString name = ExcelReader(cells, row, kColB, row, kColB);
                const QString degree = ExcelReader(cells, row, kColC, row, kColC);
                const QString email = ExcelReader(cells, row, kColD, row, kColD);
                const QString limitText = ExcelReader(cells, row, kColE, row, kColE).trimmed();
                const std::optional<qint64> card = wholeNumber(account.remove(' '), false);
                if (!card)
                    notConvertible();
                // An empty limit is stored empty; no text goes into the number column.
                std::optional<qint64> limit;
                if (!limitText.isEmpty()) {
                    // The number is stored as it stands, not scaled: 150000 is read back by
                    // ReadEmployees as 1.500,00.
                    limit = wholeNumber(limitText, true);
                    if (!limit)
                        notConvertible();
                }
                // A card listed twice is updated by its second row, so the last one wins, while
                // `rows` counts both.
                update.run(name, degree, email, limit, *card);
                if (index.changes() == 0)
                    insert.run(*card, name, degree, email, limit);
                ++result.rows;
            }
        } catch (const std::exception& e) {
            // Caught inside the transaction's scope, so the commit below still runs and `rows`
            // holds the count before the failing row.
            rowError = failed(FormatFailure(e, FailureLayout::NumberText));
        }
        // The rows before a failing one stay.
        transaction.commit();
        result.error = rowError;
    } catch (const std::exception& e) {
        // Reached when, for example, the database cannot be opened or the commit fails, so no row
        // counts as stored. A failed row's own message goes first.
        result.rows = 0;
        result.error = rowError.isEmpty() ? failed(FormatFailure(e, FailureLayout::NumberText)) : rowError;
    }
    return result;
}

} // namespace qor::masterdata
