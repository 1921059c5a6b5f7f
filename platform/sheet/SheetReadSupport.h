#pragma once
// Shared by the .xls and .xlsx readers of SheetReader.
#include "platform/sheet/SheetReader.h"

#include <QDir>
#include <QLocale>

namespace qor::sheet {

struct Workbook::Source {
    virtual ~Source() = default;
    QStringList names; // worksheets in order
    virtual QString read(int index, Sheet* out) = 0;
};

namespace detail {

inline QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

inline QString count(qint64 n)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n);
}

inline QString megabytes(qint64 bytes)
{
    return count(bytes >> 20) + QStringLiteral(" MB");
}

inline QString corrupt(const QString& path, const QString& why)
{
    return QStringLiteral("A planilha \"%1\" está corrompida ou não pode ser lida: %2").arg(shown(path), why);
}

// An empty sheet name speaks of the workbook as a whole.
inline QString tooManyRows(const QString& path, const QString& sheet, qint64 limit)
{
    if (sheet.isEmpty())
        return QStringLiteral("O arquivo \"%1\" tem uma planilha com mais linhas que o limite de %2.")
            .arg(shown(path), count(limit));
    return QStringLiteral("A planilha \"%1\" do arquivo \"%2\" tem mais linhas que o limite de %3.")
        .arg(sheet, shown(path), count(limit));
}

inline QString tooManyCells(const QString& path, const QString& sheet, qint64 limit)
{
    if (sheet.isEmpty())
        return QStringLiteral("O arquivo \"%1\" tem mais células que o limite de %2.").arg(shown(path), count(limit));
    return QStringLiteral("A planilha \"%1\" do arquivo \"%2\" tem mais células que o limite de %3.")
        .arg(sheet, shown(path), count(limit));
}

inline QString tooManyStrings(const QString& path, qint64 limit)
{
    return QStringLiteral("O arquivo \"%1\" tem mais textos que o limite de %2.").arg(shown(path), count(limit));
}

inline QString tooLarge(const QString& path, qint64 limit)
{
    return QStringLiteral("O arquivo \"%1\" descompactado excede o limite de %2 de uma planilha.")
        .arg(shown(path), megabytes(limit));
}

// What a number format shows of a serial day number; None for formats that are no date.
enum class DateKind { None, Day, Time, DayAndTime };
DateKind dateKind(int numberFormatId, const QString& code);
inline bool isDateFormat(int numberFormatId, const QString& code)
{
    return dateKind(numberFormatId, code) != DateKind::None;
}

// "AB12" for row 12, column 28.
inline QString cellAddress(qint32 row, int col)
{
    QString letters;
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar('A' + (c - 1) % 26));
    return letters + QString::number(row);
}

// A formula cell whose file holds no result: reading it as empty would lose its value.
inline QString formulaWithoutResult(const QString& path, const QString& sheet, qint32 row, int col)
{
    return QStringLiteral("A célula %1 da planilha \"%2\" do arquivo \"%3\" tem uma fórmula sem resultado "
                          "calculado. Abra o arquivo no programa de planilhas, salve-o e tente de novo.")
        .arg(cellAddress(row, col), sheet, shown(path));
}

// A cell that holds an error value in place of a value.
inline QString errorValue(const QString& path, const QString& sheet, qint32 row, int col, const QString& code)
{
    return QStringLiteral("A célula %1 da planilha \"%2\" do arquivo \"%3\" tem o erro %4 em vez de um valor.")
        .arg(cellAddress(row, col), sheet, shown(path), code);
}

// A text that the file holds only in part.
inline QString textCut(const QString& path, const QString& sheet, qint32 row, int col)
{
    return QStringLiteral("A célula %1 da planilha \"%2\" do arquivo \"%3\" tem um texto mais longo que o registro "
                          "que o guarda, que não pode ser lido inteiro. Salve o arquivo como .xlsx e tente de novo.")
        .arg(cellAddress(row, col), sheet, shown(path));
}

// Serial day number (1900 system) of a date and time.
double serialOf(const QDate& d, const QTime& t = QTime(0, 0));

std::unique_ptr<Workbook::Source> openXlsx(const QString& path, const ReadLimits& limits, QString* error);
std::unique_ptr<Workbook::Source> openXls(const QString& path, const ReadLimits& limits, QString* error);

} // namespace detail
} // namespace qor::sheet
