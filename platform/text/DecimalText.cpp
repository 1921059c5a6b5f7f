/*
 * Splits a typed or stored number into a sign and two runs of characters without converting
 * anything. ReadDecimalText strips blanks and one sign, then lets a comma decide; without one, the
 * point rule and the grouping test choose between a whole number and a decimal. Both parts are
 * views into the caller's text, which must outlive the result.
 */
#include "platform/text/DecimalText.h"

namespace qor::text {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool digitsOnly(QStringView s)
{
    for (QChar c : s)
        if (!isDigit(c))
            return false;
    return true;
}

bool digitsAndPoints(QStringView s)
{
    for (QChar c : s)
        if (!isDigit(c) && c != u'.')
            return false;
    return true;
}

// "1.234.567": a leading group of one to three digits, then groups of three after each point.
bool groupedByThousands(QStringView s)
{
    const qsizetype first = s.indexOf(u'.');
    if (first < 1 || first > 3)
        return false;
    // Each step lands on the next point. The size test runs before the slice, which would
    // otherwise reach past the end: "1.5" stops here because 1 + 4 exceeds its length of 3.
    for (qsizetype at = first; at < s.size(); at += 4)
        if (s[at] != u'.' || at + 4 > s.size() || !digitsOnly(s.sliced(at + 1, 3)))
            return false;
    return digitsOnly(s.first(first));
}

} // namespace

std::optional<DecimalText> ReadDecimalText(QStringView text, Points points)
{
    QStringView s = text.trimmed();
    DecimalText out;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        out.negative = s.front() == u'-';
        s = s.sliced(1);
    }
    const qsizetype comma = s.indexOf(u',');
    if (comma >= 0) {
        // Splits at the first comma, so a second one lands in the fraction and fails the digit
        // test.
        out.whole = s.first(comma);
        out.fraction = s.sliced(comma + 1);
        if (!digitsOnly(out.fraction) || !digitsAndPoints(out.whole))
            return std::nullopt;
        if (points == Points::ThousandsOrDecimal && out.whole.contains(u'.') && !groupedByThousands(out.whole))
            return std::nullopt;
    } else if (points == Points::Thousands || !s.contains(u'.') || (groupedByThousands(s) && s.front() != u'0')) {
        out.whole = s;
        if (!digitsAndPoints(s))
            return std::nullopt;
    } else {
        const qsizetype point = s.indexOf(u'.');
        out.whole = s.first(point);
        out.fraction = s.sliced(point + 1);
        if (!digitsOnly(out.whole) || !digitsOnly(out.fraction))
            return std::nullopt;
    }
    // One digit in either part is enough: ",5" passes with an empty whole, while "-" alone gives
    // nothing.
    for (QChar c : out.whole)
        if (c != u'.')
            return out;
    if (out.fraction.isEmpty())
        return std::nullopt;
    return out;
}

} // namespace qor::text
