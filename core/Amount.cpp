#include "core/Amount.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qor::core {

namespace {

quint64 magnitude(qint64 v)
{
    return v < 0 ? quint64(0) - quint64(v) : quint64(v);
}

// The digits of `v`, at least `width` of them (zeros in front).
void appendDigits(std::string& out, quint64 v, int width)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 || n < width);
    while (n > 0)
        out += digits[--n];
}

quint64 scaleOf(int decimals)
{
    quint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    return scale;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Whether a dropped fraction of `rest` / `scale` moves `kept` one step away from zero.
bool stepsAway(unsigned __int128 rest, unsigned __int128 scale, quint64 kept, Rounding rounding)
{
    switch (rounding) {
    case Rounding::HalfAwayFromZero:
        return rest * 2 >= scale && rest != 0;
    case Rounding::HalfToEven:
        return rest * 2 > scale || (rest * 2 == scale && kept % 2 != 0);
    case Rounding::NextPlaceThenCut: // 0,95 or more of a step
        return rest * 20 >= scale * 19 && rest != 0;
    }
    return false;
}

// The same for dropped digits: the first two (-1 when none) and whether any later one is not zero.
bool roundsUp(int first, int second, bool restNonZero, quint64 kept, Rounding rounding)
{
    const int rest = std::max(first, 0) * 100 + std::max(second, 0) * 10 + (restNonZero ? 1 : 0);
    return stepsAway(unsigned(rest), 1000, kept, rounding);
}

// A magnitude and its sign as a 64-bit value: false beyond it.
bool toSigned(quint64 m, bool negative, qint64* out)
{
    constexpr quint64 kMaxPositive = quint64(std::numeric_limits<qint64>::max());
    if (m > kMaxPositive + (negative ? 1 : 0))
        return false;
    *out = negative ? qint64(quint64(0) - m) : qint64(m);
    return true;
}

// Digits of `s` from `*i` into `*m` (false on overflow); counts them in `*count`.
bool gather(const QString& s, qsizetype* i, quint64* m, int* count)
{
    for (; *i < s.size() && isAsciiDigit(s.at(*i)); ++*i, ++*count)
        if (__builtin_mul_overflow(*m, quint64(10), m) ||
            __builtin_add_overflow(*m, quint64(s.at(*i).unicode() - '0'), m))
            return false;
    return true;
}

// Digits of a fraction after the kept places: the first two dropped digits and whether any other
// is not zero. Returns the kept part of the fraction (`places` digits, zero-padded).
quint64 fraction(const QString& s, qsizetype* i, int places, int* first, int* second, bool* restNonZero, int* count)
{
    quint64 kept = 0;
    int taken = 0;
    *first = *second = -1;
    *restNonZero = false;
    for (; *i < s.size() && isAsciiDigit(s.at(*i)); ++*i, ++*count) {
        const int d = s.at(*i).unicode() - '0';
        if (taken < places) {
            kept = kept * 10 + quint64(d);
            ++taken;
        } else if (*first < 0) {
            *first = d;
        } else if (*second < 0) {
            *second = d;
        } else if (d != 0) {
            *restNonZero = true;
        }
    }
    for (; taken < places; ++taken)
        kept *= 10;
    return kept;
}

// A whole number with an optional leading sign and, after `mark`, a fraction: the value in units
// of 10^-places, the fraction beyond them rounded as told. Nothing for any other text, no digits
// at all or a value beyond 64 bits.
std::optional<qint64> readScaled(const QString& t, const QString& mark, int places, Rounding rounding)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == u'+' || t.at(i) == u'-'))
        negative = t.at(i++) == u'-';
    quint64 whole = 0;
    int count = 0;
    if (!gather(t, &i, &whole, &count))
        return std::nullopt;
    int first = -1, second = -1;
    bool restNonZero = false;
    quint64 kept = 0;
    if (!mark.isEmpty() && QStringView(t).mid(i, mark.size()) == mark) {
        i += mark.size();
        kept = fraction(t, &i, places, &first, &second, &restNonZero, &count);
    }
    if (i != t.size() || count == 0)
        return std::nullopt;
    quint64 m = 0;
    if (__builtin_mul_overflow(whole, scaleOf(places), &m) || __builtin_add_overflow(m, kept, &m))
        return std::nullopt;
    if (roundsUp(first, second, restNonZero, m, rounding) && __builtin_add_overflow(m, quint64(1), &m))
        return std::nullopt;
    qint64 v = 0;
    if (!toSigned(m, negative, &v))
        return std::nullopt;
    return v;
}

} // namespace

Amount Amount::fromSigned(const QString& sign, qint64 cents)
{
    const QString s = sign.trimmed();
    return Amount(s == QLatin1String("-") ? -cents : s == QLatin1String("+") ? cents : 0);
}

std::optional<Amount> Amount::parse(const QString& text, Rounding rounding)
{
    const std::optional<qint64> v = readScaled(text.trimmed().remove(u'.'), QStringLiteral(","), 2, rounding);
    return v ? std::optional<Amount>(Amount(*v)) : std::nullopt;
}

std::optional<Amount> Amount::parseCents(const QString& text, const QString& decimalPoint, Rounding rounding)
{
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
    while (i < text.size() && text[i] == u'0')
        ++i;
    const qsizetype first = i;
    quint64 m = 0;
    bool fits = true;
    for (; i < text.size() && isAsciiDigit(text[i]); ++i)
        fits = fits && !__builtin_mul_overflow(m, quint64(10), &m) &&
               !__builtin_add_overflow(m, quint64(text[i].unicode() - '0'), &m);
    if (digits)
        *digits = i == first ? QStringView(u"0") : text.sliced(first, i - first);
    qint64 v = 0;
    if (!fits || !toSigned(m, negative, &v))
        return std::nullopt;
    return Amount(v);
}

Amount Amount::fromUnits(qint64 units, int decimals, Rounding rounding)
{
    return Amount(decimals <= 2 ? units * qint64(scaleOf(2 - decimals)) : RoundUnits(units, decimals - 2, rounding));
}

std::optional<Amount> Amount::fromCentsDouble(double cents, Rounding rounding)
{
    if (!std::isfinite(cents))
        return std::nullopt;
    double r = rounding == Rounding::HalfAwayFromZero ? std::round(cents) : std::nearbyint(cents);
    if (rounding == Rounding::NextPlaceThenCut)
        r = std::trunc(std::round(cents * 10) / 10);
    if (std::fabs(r) >= 9.0e18)
        return std::nullopt;
    return Amount(static_cast<qint64>(r));
}

std::optional<Amount> Amount::times(qint64 rate, int decimals, Rounding rounding) const
{
    // Any two 64-bit factors fit 128 bits; only the rounded result has to fit 64.
    using Wide = unsigned __int128;
    const Wide product = Wide(magnitude(cents_)) * magnitude(rate), scale = scaleOf(decimals);
    Wide kept = product / scale;
    if (stepsAway(product % scale, scale, quint64(kept), rounding))
        ++kept;
    qint64 v = 0;
    if (kept > std::numeric_limits<quint64>::max() || !toSigned(quint64(kept), (cents_ < 0) != (rate < 0), &v))
        return std::nullopt;
    return Amount(v);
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
        if (!started && (c == '-' || c == '+')) {
            negative = c == '-';
            started = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        started = true;
        if ((m != 0 || c != '0') && ++significant > maxDigits && maxDigits > 0)
            return false;
        if (__builtin_mul_overflow(m, quint64(10), &m) || __builtin_add_overflow(m, quint64(c - '0'), &m))
            return false;
    }
    return toSigned(m, negative, out);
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
    const size_t start = out.size();
    appendDigits(out, m / scale, 1);
    for (size_t at = out.size() - start; at > 3;) {
        at -= 3;
        out.insert(start + at, 1, '.');
    }
    if (decimals > 0) {
        out += ',';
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
    quint64 fraction = m % scale;
    if (fraction == 0)
        return;
    int places = decimals;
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
