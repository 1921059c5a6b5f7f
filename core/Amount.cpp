/*
 * Converts between text, raw field bytes or floating values and signed 64-bit counts of implied
 * decimal units, and lays such counts out again with a decimal comma. The readers split a value
 * into a sign and an unsigned magnitude, gather digits with overflow checks, let stepsAway decide
 * on the dropped part, and hand the result to toSigned for the range check. Rounding thus works on
 * magnitudes, so positive and negative values mirror each other. The Amount methods mostly wrap
 * the free unit functions with two places fixed. Nothing here keeps state between calls.
 */
#include "core/Amount.h"

#include "platform/text/DecimalText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qor::core {

namespace {

// Negates in unsigned arithmetic, because the lowest qint64 has no positive counterpart in qint64:
// it gives 9223372036854775808 here.
quint64 magnitude(qint64 v)
{
    return v < 0 ? quint64(0) - quint64(v) : quint64(v);
}

// The digits of `v`, at least `width` of them (zeros in front).
void appendDigits(std::string& out, quint64 v, int width)
{
    // A quint64 has at most 20 digits; `width` must not go beyond the 24 places.
    char digits[24];
    int n = 0;
    // Digits come out lowest first and are copied backwards below. The body runs at least once, so
    // 0 gives "0"; 5 with width 2 gives "05".
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 || n < width);
    while (n > 0)
        out += digits[--n];
}

quint64 scaleOf(int decimals)
{
    // 10^19 is the largest power of ten a quint64 holds, so `decimals` must not exceed 19. Zero
    // gives 1.
    quint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    return scale;
}

bool isAsciiDigit(QChar c)
{
    // QChar::isDigit would also take digits of other scripts, and subtracting '0' from those gives
    // no value from 0 to 9.
    return c >= u'0' && c <= u'9';
}

// Whether a dropped fraction of `rest` / `scale` moves `kept` one step away from zero.
bool stepsAway(unsigned __int128 rest, unsigned __int128 scale, quint64 kept, Rounding rounding)
{
    // Compares by multiplying instead of dividing, so nothing is lost; the 128-bit type leaves
    // room for the factor 20 on any 64-bit rest.
    switch (rounding) {
    case Rounding::HalfAwayFromZero:
        return rest * 2 >= scale && rest != 0;
    case Rounding::HalfToEven:
        // An exact half moves only an odd `kept`: rest 5 of 10 leaves 12 alone but takes 13 to 14.
        return rest * 2 > scale || (rest * 2 == scale && kept % 2 != 0);
    case Rounding::NextPlaceThenCut: // 0,95 or more of a step
        // With scale 100, a rest of 95 gives 1900 >= 1900 and steps; 94 gives 1880 and is cut.
        return rest * 20 >= scale * 19 && rest != 0;
    }
    return false;
}

// The same for dropped digits: the first two (-1 when none) and whether any later one is not zero.
bool roundsUp(int first, int second, bool restNonZero, quint64 kept, Rounding rounding)
{
    // Packs the dropped part into thousandths: digits 4 and 9 with something after them make 491.
    // Two digits are enough for the limits 500 and 950; the last one only tells an exact half from
    // more than a half.
    const int rest = std::max(first, 0) * 100 + std::max(second, 0) * 10 + (restNonZero ? 1 : 0);
    return stepsAway(unsigned(rest), 1000, kept, rounding);
}

// A magnitude and its sign as a 64-bit value: false beyond it.
bool toSigned(quint64 m, bool negative, qint64* out)
{
    constexpr quint64 kMaxPositive = quint64(std::numeric_limits<qint64>::max());
    // The negative side reaches one further: 2^63 fits only with a minus sign.
    if (m > kMaxPositive + (negative ? 1 : 0))
        return false;
    *out = negative ? qint64(quint64(0) - m) : qint64(m);
    return true;
}

// The digits of `s` into `*m` (points skipped); false on overflow.
bool gather(QStringView s, quint64* m)
{
    // Continues from what `*m` already holds, so a second call appends its digits to the first
    // one's. The text must hold only digits and points, and after a false `*m` is of no use.
    for (QChar c : s)
        if (c != u'.' &&
            (__builtin_mul_overflow(*m, quint64(10), m) || __builtin_add_overflow(*m, quint64(c.unicode() - '0'), m)))
            return false;
    return true;
}

// A sign, whole digits (points among them skipped) and fraction digits as units of 10^-places,
// the fraction beyond them rounded as told; nothing beyond 64 bits.
std::optional<qint64> toUnits(bool negative, QStringView whole, QStringView frac, int places, Rounding rounding)
{
    // "1.234" and "567" at 2 places gather to 123456 with "7" dropped; 700 of 1000 then rounds
    // half away to 123457.
    quint64 m = 0;
    if (!gather(whole, &m) || !gather(frac.first(std::min<qsizetype>(frac.size(), places)), &m))
        return std::nullopt;
    // A short fraction is filled with zeros: "9" and "5" at 2 places give 95, then 950.
    for (qsizetype taken = frac.size(); taken < places; ++taken)
        if (__builtin_mul_overflow(m, quint64(10), &m))
            return std::nullopt;
    // The first two dropped digits and whether any later one is not zero.
    const QStringView dropped = frac.size() > places ? frac.sliced(places) : QStringView();
    const auto digit = [&](qsizetype at) { return at < dropped.size() ? dropped[at].unicode() - '0' : -1; };
    bool restNonZero = false;
    for (qsizetype at = 2; at < dropped.size(); ++at)
        restNonZero = restNonZero || dropped[at] != u'0';
    // The step itself can overflow, so it is checked like the digits.
    if (roundsUp(digit(0), digit(1), restNonZero, m, rounding) && __builtin_add_overflow(m, quint64(1), &m))
        return std::nullopt;
    qint64 v = 0;
    if (!toSigned(m, negative, &v))
        return std::nullopt;
    return v;
}

// A whole number with an optional leading sign and, after `mark`, a fraction: the value in units
// of 10^-places, the fraction beyond them rounded as told. Nothing for any other text, no digits
// at all or a value beyond 64 bits.
std::optional<qint64> readScaled(QStringView t, const QString& mark, int places, Rounding rounding)
{
    bool negative = false;
    if (!t.isEmpty() && (t.front() == u'+' || t.front() == u'-')) {
        negative = t.front() == u'-';
        t = t.sliced(1);
    }
    // An empty mark would be found at position 0, so it is taken as "no fraction" instead.
    const qsizetype at = mark.isEmpty() ? -1 : t.indexOf(mark);
    const QStringView whole = at < 0 ? t : t.first(at), frac = at < 0 ? QStringView() : t.sliced(at + mark.size());
    const auto digitsOnly = [](QStringView s) {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return isAsciiDigit(c); });
    };
    // ",5" and "5," both pass with a comma as mark, while a lone sign or mark has no digits and
    // fails. A second sign fails as well, being no digit.
    if (whole.size() + frac.size() == 0 || !digitsOnly(whole) || !digitsOnly(frac))
        return std::nullopt;
    return toUnits(negative, whole, frac, places, rounding);
}

} // namespace

Sign SignOf(QStringView text)
{
    const QStringView s = text.trimmed();
    return s == u"-" ? Sign::Minus : s == u"+" ? Sign::Plus : Sign::Zero;
}

Sign SignOf(std::string_view t)
{
    // One byte beyond ASCII sends the whole text through QString, whose trimming also knows
    // Unicode blanks such as the no-break space.
    for (const char c : t)
        if (static_cast<unsigned char>(c) >= 0x80)
            return SignOf(QString::fromUtf8(t.data(), qsizetype(t.size())));
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!t.empty() && blank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && blank(t.back()))
        t.remove_suffix(1);
    return t == "-" ? Sign::Minus : t == "+" ? Sign::Plus : Sign::Zero;
}

std::optional<Amount> Amount::parse(const QString& text, Rounding rounding)
{
    const std::optional<text::DecimalText> t = text::ReadDecimalText(text, text::Points::Thousands);
    const std::optional<qint64> v = t ? toUnits(t->negative, t->whole, t->fraction, 2, rounding) : std::nullopt;
    return v ? std::optional<Amount>(Amount(*v)) : std::nullopt;
}

std::optional<Amount> Amount::parseCents(const QString& text, const QString& decimalPoint, Rounding rounding)
{
    // The text already counts cents, so zero places are kept and the whole fraction goes to the
    // rounding: "12,5" gives 13 half away from zero, 12 half to even.
    const std::optional<qint64> v = readScaled(text.trimmed(), decimalPoint, 0, rounding);
    return v ? std::optional<Amount>(Amount(*v)) : std::nullopt;
}

std::optional<Amount> Amount::readLeading(QStringView text, QStringView* digits)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    // Skipped before `first` is set, which keeps leading zeros out of `digits`.
    while (i < text.size() && text[i] == u'0')
        ++i;
    const qsizetype first = i;
    quint64 m = 0;
    bool fits = true;
    // After an overflow the loop still runs on, so that `digits` covers the whole run of digits.
    for (; i < text.size() && isAsciiDigit(text[i]); ++i)
        fits = fits && !__builtin_mul_overflow(m, quint64(10), &m) &&
               !__builtin_add_overflow(m, quint64(text[i].unicode() - '0'), &m);
    // Set before the range check: the caller gets the digits even when the value does not fit. The
    // "0" is a literal, not a part of `text`.
    if (digits)
        *digits = i == first ? QStringView(u"0") : text.sliced(first, i - first);
    qint64 v = 0;
    if (!fits || !toSigned(m, negative, &v))
        return std::nullopt;
    return Amount(v);
}

Amount Amount::fromUnits(qint64 units, int decimals, Rounding rounding)
{
    // Up to two places scale up exactly (5 with none gives 500 cents); more places drop the
    // surplus, so 12345 with 4 leaves 123 and a rest of 45.
    return Amount(decimals <= 2 ? units * qint64(scaleOf(2 - decimals)) : RoundUnits(units, decimals - 2, rounding));
}

std::optional<Amount> Amount::fromCentsDouble(double cents, Rounding rounding)
{
    if (!std::isfinite(cents))
        return std::nullopt;
    // nearbyint follows the current floating-point mode, which is half to even by default.
    double r = rounding == Rounding::HalfAwayFromZero ? std::round(cents) : std::nearbyint(cents);
    // Replaces the value above: 1.49 cents becomes 14.9, 15, 1.5 and is cut to 1.
    if (rounding == Rounding::NextPlaceThenCut)
        r = std::trunc(std::round(cents * 10) / 10);
    // Converting a double outside the qint64 range is undefined, so the bound stays a little under
    // 2^63 (about 9.22e18).
    if (std::fabs(r) >= 9.0e18)
        return std::nullopt;
    return Amount(static_cast<qint64>(r));
}

std::optional<Amount> Amount::times(qint64 rate, int decimals, Rounding rounding) const
{
    const std::optional<qint64> v = MultiplyUnits(cents_, rate, decimals, rounding);
    return v ? std::optional<Amount>(Amount(*v)) : std::nullopt;
}

QString Amount::text() const
{
    return GroupedUnits(cents_, 2);
}

QString Amount::plain(const QString& separator) const
{
    return PlainUnits(cents_, 2, separator);
}

QStringView Amount::digits(DigitRoom& room) const
{
    // Filled from the end backwards; a magnitude has at most 19 digits. The view points into
    // `room`, which must outlive it.
    QChar* const end = room.data() + room.size();
    QChar* p = end;
    quint64 m = magnitude(cents_);
    do {
        *--p = QChar(char16_t(u'0' + m % 10));
        m /= 10;
    } while (m != 0);
    return QStringView(p, end - p);
}

bool ReadSignedField(std::string_view field, qint64* out, int maxDigits)
{
    quint64 m = 0;
    int significant = 0;
    bool negative = false, started = false;
    for (char c : field) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        // A sign counts only before the first digit and only once: "12-5" stops at the minus and
        // gives 12.
        if (!started && (c == '-' || c == '+')) {
            negative = c == '-';
            started = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        started = true;
        // Counting starts at the first digit that is not zero, so "007" passes a limit of 1. On a
        // false return `*out` is left as it was.
        if ((m != 0 || c != '0') && ++significant > maxDigits && maxDigits > 0)
            return false;
        if (__builtin_mul_overflow(m, quint64(10), &m) || __builtin_add_overflow(m, quint64(c - '0'), &m))
            return false;
    }
    return toSigned(m, negative, out);
}

std::optional<qint64> MultiplyUnits(qint64 units, qint64 rate, int decimals, Rounding rounding)
{
    // Any two 64-bit factors fit 128 bits; only the rounded result has to fit 64.
    using Wide = unsigned __int128;
    // 5 units times 2500 thousandths is 12500; over 1000 that keeps 12 with a rest of 500, giving
    // 13 half away from zero and 12 half to even.
    const Wide product = Wide(magnitude(units)) * magnitude(rate), scale = scaleOf(decimals);
    Wide kept = product / scale;
    // Narrowing `kept` does no harm here, since the rounding looks only at whether it is odd.
    if (stepsAway(product % scale, scale, quint64(kept), rounding))
        ++kept;
    qint64 v = 0;
    if (kept > std::numeric_limits<quint64>::max() || !toSigned(quint64(kept), (units < 0) != (rate < 0), &v))
        return std::nullopt;
    return v;
}

qint64 RoundUnits(qint64 value, int dropped, Rounding rounding)
{
    const quint64 scale = scaleOf(dropped), m = magnitude(value);
    quint64 kept = m / scale;
    if (stepsAway(m % scale, scale, kept, rounding))
        ++kept;
    return value < 0 ? -qint64(kept) : qint64(kept);
}

QString GroupedUnits(qint64 units, int decimals)
{
    std::string out;
    AppendGroupedUnits(out, units, decimals);
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

void AppendGroupedUnits(std::string& out, qint64 units, int decimals)
{
    const quint64 scale = scaleOf(decimals), m = magnitude(units);
    if (units < 0)
        out += '-';
    // Taken after the sign, so that neither the minus nor bytes already in `out` count as digits
    // to group.
    const size_t start = out.size();
    appendDigits(out, m / scale, 1);
    // Works from right to left, so an insertion never moves the places still to come: 1234567
    // becomes 1234.567, then 1.234.567.
    for (size_t at = out.size() - start; at > 3;) {
        at -= 3;
        out.insert(start + at, 1, '.');
    }
    if (decimals > 0) {
        out += ',';
        // The full width keeps inner zeros: 5 units with 2 decimals end in ",05".
        appendDigits(out, m % scale, decimals);
    }
}

QString PlainUnits(qint64 units, int decimals, const QString& separator)
{
    std::string out;
    AppendPlainUnits(out, units, decimals, separator.toStdString());
    return QString::fromStdString(out);
}

void AppendPlainUnits(std::string& out, qint64 units, int decimals, std::string_view separator)
{
    const quint64 scale = scaleOf(decimals), m = magnitude(units);
    if (units < 0)
        out += '-';
    appendDigits(out, m / scale, 1);
    // A zero fraction must leave here, as the loop below would never end on it.
    quint64 fraction = m % scale;
    if (fraction == 0)
        return;
    int places = decimals;
    // Each zero cut takes one place along: 50 of 2 places becomes 5 of 1, while 5 of 2 places
    // stays "05".
    while (fraction % 10 == 0) {
        fraction /= 10;
        --places;
    }
    out.append(separator);
    appendDigits(out, fraction, places);
}

QString GroupedWhole(qint64 whole)
{
    return GroupedUnits(whole, 0);
}

} // namespace qor::core
