#pragma once
// Value texts of the export assistant's files: plain decimals with the variant's mark, the
// Brazilian "#,##0.00" of the per-card statements, short dates, cleaned descriptions, quoted
// fields, and the names of the files.
#include "core/Amount.h"

#include <QString>
#include <QtGlobal>
#include <compare>
#include <string>
#include <string_view>

namespace qor::exporting {

// Result texts of the export operations, shown on the assistant's last step.
inline const QString kNoDataToExport = QStringLiteral("Não há dados para EXPORTAR.");
QString DatabaseFailureText(const QString& fileName); // "Não foi possível abrir o banco de dados X."
QString WriteFailureText(const QString& path);        // "Não foi possível gravar o arquivo X."

// An amount of the per-card statements: ten-thousandths of its currency, the places those
// statements keep their fixed-point currency values in; laid out rounded to cents.
class StatementAmount {
public:
    static constexpr qint64 kPerCent = 100;
    constexpr StatementAmount() = default;
    static constexpr StatementAmount of(core::Amount a) { return StatementAmount(a.cents() * kPerCent); }
    static constexpr StatementAmount fromUnits(qint64 tenThousandths) { return StatementAmount(tenThousandths); }
    constexpr qint64 units() const { return units_; }
    constexpr bool isNegative() const { return units_ < 0; }
    constexpr StatementAmount magnitude() const { return isNegative() ? -*this : *this; }
    // Times a rate with `decimals` implied places, rounded back to ten-thousandths half away from
    // zero; zero when the result is beyond 64 bits.
    StatementAmount times(qint64 rate, int decimals) const;

    friend constexpr StatementAmount operator+(StatementAmount a, StatementAmount b)
    {
        return StatementAmount(a.units_ + b.units_);
    }
    friend constexpr StatementAmount operator-(StatementAmount a, StatementAmount b)
    {
        return StatementAmount(a.units_ - b.units_);
    }
    constexpr StatementAmount operator-() const { return StatementAmount(-units_); }
    constexpr StatementAmount& operator+=(StatementAmount b)
    {
        units_ += b.units_;
        return *this;
    }
    friend constexpr auto operator<=>(StatementAmount, StatementAmount) = default;

private:
    constexpr explicit StatementAmount(qint64 units) : units_(units) {}
    qint64 units_ = 0;
};

// "#,##0.00" with Brazilian separators, rounded half away from zero, "-" in front when negative
// (1.234,5678 -> "1.234,57").
QString BrazilianAmount(StatementAmount amount);

// An ISO date ("yyyy-mm-dd[ hh:mm:ss]") as "dd/mm/yyyy" (or "dd/mm/yy" with `twoDigitYear`); any
// other text comes back unchanged.
QString ShortDate(const QString& stored, bool twoDigitYear = false);

// A field quoted only when it holds the separator, a double quote or a line break (the quotes
// in it doubled).
QString QuoteField(const QString& value, QChar separator);

// ---- Texts appended as UTF-8 bytes, for the lines written row by row ----
// A text of ASCII characters only is worked on as bytes; any other goes through its QString form,
// so that both give what the functions above give.

// An amount in plain notation: no thousands separator, no trailing zeros, no mark for a whole
// value; a leading "-" when negative (123,40 -> "123,4"; 0,05 -> "0,05").
void AppendPlainAmount(std::string& out, core::Amount amount, char mark);
// A rate kept in thousandths, in the same notation (2845 -> "2,845").
void AppendPlainRate(std::string& out, qint64 thousandths, char mark);
void AppendBrazilianAmount(std::string& out, StatementAmount amount);
void AppendShortDate(std::string& out, std::string_view stored, bool twoDigitYear = false);
// A transaction description without ";" and with "," turned into ".".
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
