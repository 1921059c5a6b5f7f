#pragma once
// Value texts of the export assistant's files: plain decimals with the variant's mark, the
// Brazilian "#,##0.00" of the per-card statements, short dates, cleaned descriptions, quoted
// fields, and the names of the files.
#include <QString>
#include <QtGlobal>
#include <string>
#include <string_view>

namespace qor::exporting {

// Result texts of the export operations, shown on the assistant's last step.
inline const QString kNoDataToExport = QStringLiteral("Não há dados para EXPORTAR.");
QString DatabaseFailureText(const QString& fileName); // "Não foi possível abrir o banco de dados X."
QString WriteFailureText(const QString& path);        // "Não foi possível gravar o arquivo X."

// `units` over 10^decimals in plain notation: no thousands separator, no trailing zeros, no
// mark for a whole value; a leading "-" when negative (12340, 2 -> "123,4"; 5, 2 -> "0,05").
QString PlainDecimal(qint64 units, int decimals, QChar mark);

// A stored amount in cents with "-" appended when its sign says so ("123,4-").
QString PlainAmount(qint64 cents, bool minus, QChar mark);

// An amount in ten-thousandths as "#,##0.00" with Brazilian separators, rounded half away from
// zero, "-" in front when negative (12345678 -> "1.234,57").
QString BrazilianAmount(qint64 tenThousandths);

// An ISO date ("yyyy-mm-dd[ hh:mm:ss]") as "dd/mm/yyyy" (or "dd/mm/yy" with `twoDigitYear`); any
// other text comes back unchanged.
QString ShortDate(const QString& stored, bool twoDigitYear = false);

// A transaction description without ";" and with "," turned into ".".
QString CleanDescription(const QString& text);

// A field quoted only when it holds the separator, a double quote or a line break (the quotes
// in it doubled).
QString QuoteField(const QString& value, QChar separator);

// ---- The same texts appended as UTF-8 bytes, for the lines written row by row ----
// A text of ASCII characters only is worked on as bytes; any other goes through its QString form,
// so that both give what the functions above give.

void AppendPlainDecimal(std::string& out, qint64 units, int decimals, char mark);
void AppendBrazilianAmount(std::string& out, qint64 tenThousandths);
void AppendShortDate(std::string& out, std::string_view stored, bool twoDigitYear = false);
void AppendCleanDescription(std::string& out, std::string_view text);
// QuoteField of what was appended to `line` from `from` on.
void QuoteFieldFrom(std::string& line, size_t from, char separator);
// Whether the text, its blanks trimmed as QString::trimmed() does, is `what` (ASCII).
bool TrimmedIs(std::string_view text, std::string_view what);
// The text's first `width` characters, padded with blanks to `width` (QString::left, leftJustified).
void AppendLeft(std::string& out, std::string_view text, int width);
// The text right-aligned in `width` characters, never cut.
void AppendRight(std::string& out, std::string_view text, int width);

// The date pieces of the delimited files' names from the history row text: "dd/mm/yy" gives
// "yymmdd"; "dd/mm/yyyy" is read with its year's last two digits.
QString RowTextPieces(const QString& rowText);

// Text without "/", "\" and control characters: safe as a file name in the chosen folder.
QString SafeFileName(const QString& name);

// Name of one card's statement: five characters of the holder, the card's last five, the
// counter ("000", wider past 999) and ".TXT".
QString CardFileName(const QString& holder, const QString& card, int counter);

} // namespace qor::exporting
