/*
 * Formats amounts, dates, descriptions and file names for the export's output. The Append
 * functions write to the end of a UTF-8 buffer, so a line can be built field by field, and
 * QuoteFieldFrom() then quotes the field just added. Where positions or widths count characters,
 * ASCII text is handled bytewise and other text takes a detour through QString, because there a
 * byte is not a character.
 */
#include "export/AssistantValues.h"

#include "core/Amount.h"
#include "core/TextHelpers.h"

#include <QRegularExpression>

namespace qor::exporting {

using core::IsAscii;

QString DatabaseFailureText(const QString& fileName)
{
    return QStringLiteral("Não foi possível abrir o banco de dados ") + fileName + QLatin1Char('.');
}

QString WriteFailureText(const QString& path)
{
    return QStringLiteral("Não foi possível gravar o arquivo ") + path + QLatin1Char('.');
}

StatementAmount StatementAmount::times(qint64 rate, int decimals) const
{
    // If MultiplyUnits() yields no value, the product counts as 0.
    return fromUnits(core::MultiplyUnits(units_, rate, decimals, core::Rounding::HalfAwayFromZero).value_or(0));
}

QString BrazilianAmount(StatementAmount amount)
{
    std::string out;
    AppendBrazilianAmount(out, amount);
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

// Turns "2024-03-05 10:00" into "05/03/2024", or "05/03/24" with twoDigitYear. Text of another
// shape comes back unchanged. Only digits and separators are checked, not whether the day exists.
QString ShortDate(const QString& stored, bool twoDigitYear)
{
    // "yyyy-mm-dd", optionally followed by a time.
    if (stored.size() < 10 || stored[4] != QLatin1Char('-') || stored[7] != QLatin1Char('-') ||
        (stored.size() > 10 && stored[10] != QLatin1Char(' ') && stored[10] != QLatin1Char('T')))
        return stored;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!stored[i].isDigit())
            return stored;
    return stored.mid(8, 2) + QLatin1Char('/') + stored.mid(5, 2) + QLatin1Char('/') +
           (twoDigitYear ? stored.mid(2, 2) : stored.left(4));
}

// Quotes only a value that needs it and doubles the quotes inside: a"b becomes "a""b".
QString QuoteField(const QString& value, QChar separator)
{
    bool quote = false;
    for (QChar c : value)
        if (c == separator || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            quote = true;
            break;
        }
    if (!quote)
        return value;
    QString out = value;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void appendUtf8(std::string& out, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    out.append(bytes.constData(), size_t(bytes.size()));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

void AppendPlainAmount(std::string& out, core::Amount amount, char mark)
{
    // The view needs its explicit length of 1, as a single char has no terminator.
    core::AppendPlainUnits(out, amount.cents(), 2, std::string_view(&mark, 1));
}

void AppendPlainRate(std::string& out, qint64 thousandths, char mark)
{
    core::AppendPlainUnits(out, thousandths, 3, std::string_view(&mark, 1));
}

void AppendBrazilianAmount(std::string& out, StatementAmount amount)
{
    // Rounded to 2 decimals first, since a StatementAmount's units are finer than the cents
    // written.
    core::AppendGroupedUnits(out, core::RoundUnits(amount.units(), 2, core::Rounding::HalfAwayFromZero), 2);
}

void AppendShortDate(std::string& out, std::string_view t, bool twoDigitYear)
{
    // The offsets below are byte positions, which match characters only in ASCII text. Both
    // branches must accept the same shapes as ShortDate().
    if (!IsAscii(t)) {
        appendUtf8(out, ShortDate(fromUtf8(t), twoDigitYear));
        return;
    }
    const bool date = t.size() >= 10 && t[4] == '-' && t[7] == '-' &&
                      (t.size() == 10 || t[10] == ' ' || t[10] == 'T') && isDigit(t[0]) && isDigit(t[1]) &&
                      isDigit(t[2]) && isDigit(t[3]) && isDigit(t[5]) && isDigit(t[6]) && isDigit(t[8]) &&
                      isDigit(t[9]);
    if (!date) {
        out.append(t);
        return;
    }
    out.append(t.substr(8, 2)).append(1, '/').append(t.substr(5, 2)).append(1, '/');
    out.append(twoDigitYear ? t.substr(2, 2) : t.substr(0, 4));
}

// Drops semicolons and turns commas into periods: "A;B,C" gives "AB.C".
void AppendCleanDescription(std::string& out, std::string_view text)
{
    // ";" and "," are never part of a longer UTF-8 sequence.
    for (const char c : text)
        if (c != ';')
            out += c == ',' ? '.' : c;
}

void QuoteFieldFrom(std::string& line, size_t from, char separator)
{
    const std::string_view v = std::string_view(line).substr(from);
    const char specials[] = {separator, '"', '\r', '\n'};
    if (v.find_first_of(std::string_view(specials, 4)) == std::string_view::npos)
        return;
    // Built apart from the line, because `v` still points into it until the replace.
    std::string quoted(1, '"');
    for (const char c : v) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    quoted += '"';
    line.replace(from, std::string::npos, quoted);
}

// Only `text` is trimmed; a `what` with outer spaces never matches.
bool TrimmedIs(std::string_view text, std::string_view what)
{
    if (!IsAscii(text))
        return fromUtf8(text).trimmed() == fromUtf8(what);
    return core::TrimmedAscii(text) == what;
}

// Fills a column of exactly `width` characters: at width 5, "abcdefg" is cut to "abcde" and "ab"
// gets three spaces. `width` must not be negative, since it is converted to size_t.
void AppendLeft(std::string& out, std::string_view text, int width)
{
    if (!IsAscii(text)) {
        // Width counts UTF-16 units here: "ação" is 6 bytes but 4 units, so width 5 adds one
        // space.
        appendUtf8(out, fromUtf8(text).left(width).leftJustified(width, QLatin1Char(' ')));
        return;
    }
    const size_t take = std::min(text.size(), size_t(width));
    out.append(text.substr(0, take)).append(size_t(width) - take, ' ');
}

// Unlike AppendLeft(), this never cuts: at width 5, "123" gets two spaces in front and "1234567"
// stays whole, making the column wider.
void AppendRight(std::string& out, std::string_view text, int width)
{
    if (!IsAscii(text)) {
        appendUtf8(out, fromUtf8(text).rightJustified(width, QLatin1Char(' ')));
        return;
    }
    if (text.size() < size_t(width))
        out.append(size_t(width) - text.size(), ' ');
    out.append(text);
}

QString RowTextPieces(const QString& rowText)
{
    static const QRegularExpression fourDigitYear(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d\\d\\d$"));
    QString text = rowText;
    // The year's last two digits, as the two-digit rows give them.
    if (fourDigitYear.match(text).hasMatch())
        text = text.left(6) + text.mid(8, 2);
    // Characters counted from 1: (first, last) of each piece, in the order they are joined.
    static const int pieces[][2] = {{23, 25}, {29, 30}, {32, 33}, {35, 38}, {42, 43},
                                    {45, 46}, {48, 49}, {7, 8},   {4, 5},   {1, 2}};
    QString out;
    // Pieces beyond the end add nothing. "05/03/2024", shortened to "05/03/24", therefore yields
    // just its date pieces, year first: "240305".
    for (const auto& p : pieces)
        out += text.mid(p[0] - 1, p[1] - p[0] + 1);
    return out;
}

// Removes slashes, backslashes and control characters without a substitute, so "a/b" becomes "ab"
// and the result can be empty.
QString SafeFileName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            continue;
        out += c;
    }
    return out;
}

// Joins the holder's first five characters, the card's last five and the counter: "MARIA SILVA",
// "12345678" and 7 give "MARIA45678007.TXT". Shorter values are not padded, and a counter above
// 999 keeps all its digits.
QString CardFileName(const QString& holder, const QString& card, int counter)
{
    QString h = holder.trimmed().left(5);
    QString c = card.trimmed().right(5);
    // Never half a character outside the first plane.
    if (!h.isEmpty() && h.back().isHighSurrogate())
        h.chop(1);
    if (!c.isEmpty() && c.front().isLowSurrogate())
        c.remove(0, 1);
    // Cleaned after the cut, so a slash among the five characters shortens the name instead of
    // drawing in another character.
    return SafeFileName(h + c + QString::number(counter).rightJustified(3, QLatin1Char('0')) + QStringLiteral(".TXT"));
}

} // namespace qor::exporting
