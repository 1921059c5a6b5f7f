/*
 * Turns a variant into report text by a pattern. Format::parse() sorts a pattern into plain,
 * number or date once and stores its pieces; Format::apply() then reads the value to suit that
 * kind and builds the text from them. Numbers pass through Decimal, a count of fixed-size units in
 * 128-bit integers, so rounding works on decimal digits and not on binary fractions. A value that
 * does not fit the pattern's kind falls back to plainText() and is not reported as an error.
 */
#include "platform/report/Format.h"

#include "platform/text/DecimalText.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace qor::report {

namespace {

constexpr __int128 pow10(int n)
{
    __int128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// The units that make up the whole number 1.
constexpr __int128 kOne = pow10(Decimal::kScale);

// True for an empty text, so callers check the length themselves. Digits of other scripts are
// refused, as the callers compute with c - '0'.
bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Integer and fraction digits (ASCII, either may be empty but not both; points among the integer
// digits skipped) to units.
bool fromParts(QStringView intPart, QStringView frac, bool negative, Decimal* out)
{
    if ((intPart.isEmpty() && frac.isEmpty()) || !allDigits(frac))
        return false;
    __int128 units = 0;
    int significant = 0;
    for (QChar c : intPart) {
        // Points are dropped wherever they stand; the grouping is not checked.
        if (c == u'.')
            continue;
        // Leading zeros do not count towards the 26 digits. The limit leaves room in 128 bits for
        // the multiplication by kOne below.
        if (c < u'0' || c > u'9' || ((units != 0 || c != u'0') && ++significant > 26))
            return false;
        units = units * 10 + (c.unicode() - '0');
    }
    units *= kOne;
    __int128 f = 0;
    int used = 0;
    for (; used < frac.size() && used < Decimal::kScale; ++used)
        f = f * 10 + (frac[used].unicode() - '0');
    // Fills up the missing places: a fraction of "5" becomes 5 followed by kScale - 1 zeros, that
    // is half of kOne.
    f *= pow10(Decimal::kScale - used);
    // The first dropped digit alone decides. A fraction of all nines may round up to kOne, and the
    // addition below then carries it into the whole part.
    if (frac.size() > Decimal::kScale && frac[Decimal::kScale] >= u'5')
        ++f; // beyond nine decimals: rounded half away from zero
    units += f;
    *out = Decimal::fromUnits(negative ? -units : units);
    return true;
}

// Takes values from zero up; callers strip the sign first, as a negative one would give an empty
// text. The digits come out lowest first and are turned round at the end.
QString int128Text(__int128 v)
{
    if (v == 0)
        return QStringLiteral("0");
    char buf[48];
    int n = 0;
    while (v > 0) {
        buf[n++] = char('0' + int(v % 10));
        v /= 10;
    }
    QString s(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        s[i] = QLatin1Char(buf[n - 1 - i]);
    return s;
}

// Without a precision, to_chars writes the fewest digits that read back as the same double, and
// the fixed form keeps exponents out: 0.1 gives "0.1", which fromParts() can split at the point.
QString shortestReal(double d)
{
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    if (r.ec != std::errc())
        return QString::number(d);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

bool isIntegerType(int t)
{
    switch (t) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    // A Bool counts as a number, 1 or 0.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

int digitAt(QStringView s, int i)
{
    return s[i].unicode() - '0';
}

// Checks the length itself, so it may be asked about a position near the end; *v is untouched on
// failure.
bool twoDigits(QStringView s, int i, int* v)
{
    if (i + 2 > s.size() || !allDigits(s.mid(i, 2)))
        return false;
    *v = digitAt(s, i) * 10 + digitAt(s, i + 1);
    return true;
}

} // namespace

// ---- Decimal -----------------------------------------------------------------------------------

Decimal Decimal::fromInteger(qint64 v)
{
    // Widened before multiplying, as the product can exceed 64 bits.
    return fromUnits(__int128(v) * kOne);
}

bool Decimal::fromText(const QString& text, Decimal* out)
{
    const std::optional<text::DecimalText> t = text::ReadDecimalText(text, text::Points::ThousandsOrDecimal);
    return t && fromParts(t->whole, t->fraction, t->negative, out);
}

// False has two meanings that *bad tells apart: an empty value (invalid, null or blank text)
// leaves it false, while a value that is there but is no usable number sets it.
bool Decimal::fromValue(const QVariant& v, Decimal* out, bool* bad)
{
    if (bad)
        *bad = false;
    if (!v.isValid() || v.isNull())
        return false;
    const int t = v.typeId();
    if (isIntegerType(t)) {
        *out = fromInteger(v.toLongLong());
        return true;
    }
    bool ok = false;
    if (t == QMetaType::Double || t == QMetaType::Float) {
        const double d = v.toDouble();
        if (std::isfinite(d)) {
            // Goes through the shortest text and not through arithmetic on the double, so 0.1
            // becomes exactly one tenth in units.
            const QString s = shortestReal(d);
            const bool negative = s.startsWith('-');
            QStringView body = QStringView(s).mid(negative ? 1 : 0);
            const qsizetype dot = body.indexOf(u'.');
            ok = dot < 0 ? fromParts(body, {}, negative, out)
                         : fromParts(body.left(dot), body.mid(dot + 1), negative, out);
        }
    } else if (t == QMetaType::QString) {
        const QString s = v.toString();
        if (s.trimmed().isEmpty())
            return false;
        ok = fromText(s, out);
    }
    if (!ok && bad)
        *bad = true;
    return ok;
}

// ---- values as text ----------------------------------------------------------------------------

QString plainText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    const int t = v.typeId();
    if (t == QMetaType::QString)
        return v.toString();
    if (isIntegerType(t))
        return QString::number(v.toLongLong());
    if (t == QMetaType::Double || t == QMetaType::Float) {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return {};
        QString s = shortestReal(d);
        s.replace('.', ',');
        return s;
    }
    if (t == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (t == QMetaType::QByteArray)
        return {};
    // What remains, a QDateTime among others, gets QVariant's own conversion.
    return v.toString();
}

// Accepts a date, a date with time, or text such as "2024-03-05" and "05/03/2024", optionally
// followed by a time. Without a time it yields midnight. On false the outputs may already have
// been changed and must not be used.
bool readDateTime(const QVariant& v, QDate* date, QTime* time)
{
    *time = QTime(0, 0);
    if (v.typeId() == QMetaType::QDate) {
        *date = v.toDate();
        return date->isValid();
    }
    if (v.typeId() == QMetaType::QDateTime) {
        *date = v.toDateTime().date();
        *time = v.toDateTime().time();
        return date->isValid();
    }
    if (v.typeId() != QMetaType::QString)
        return false;
    const QString text = v.toString();
    QStringView s = QStringView(text).trimmed();
    int y = 0, m = 0, d = 0;
    if (s.size() >= 10 && s[4] == u'-' && s[7] == u'-' && allDigits(s.left(4))) {
        y = s.left(4).toInt();
        if (!twoDigits(s, 5, &m) || !twoDigits(s, 8, &d))
            return false;
    } else if (s.size() >= 10 && s[2] == u'/' && s[5] == u'/' && allDigits(s.mid(6, 4))) {
        y = s.mid(6, 4).toInt();
        if (!twoDigits(s, 0, &d) || !twoDigits(s, 3, &m))
            return false;
    } else {
        return false;
    }
    *date = QDate(y, m, d);
    // Refuses days that the calendar lacks, such as 31/02.
    if (!date->isValid())
        return false;
    QStringView rest = s.mid(10);
    if (rest.isEmpty())
        return true;
    // Positions count from the separator: in " 14:07:09" the colons are at 3 and 6. The seconds
    // are required, and whatever follows them is ignored.
    if (rest.size() < 9 || (rest[0] != u' ' && rest[0] != u'T') || rest[3] != u':' || rest[6] != u':')
        return false;
    int hh = 0, nn = 0, ss = 0;
    if (!twoDigits(rest, 1, &hh) || !twoDigits(rest, 4, &nn) || !twoDigits(rest, 7, &ss))
        return false;
    *time = QTime(hh, nn, ss);
    return time->isValid();
}

// ---- Format ------------------------------------------------------------------------------------

QString Format::parse(const QString& pattern, Format* out)
{
    Format f;
    f.pattern_ = pattern;
    if (pattern.isEmpty()) {
        *out = f;
        return {};
    }
    // One '#' or '0' anywhere makes the pattern numeric. The text from the first to the last of
    // them is the core, the rest prefix and suffix: "R$ #,##0.00" gives "R$ ", "#,##0.00" and an
    // empty suffix.
    const qsizetype first = pattern.indexOf(QRegularExpression(QStringLiteral("[#0]")));
    if (first >= 0) {
        const qsizetype last = pattern.lastIndexOf(QRegularExpression(QStringLiteral("[#0]")));
        const QString core = pattern.mid(first, last - first + 1);
        f.kind_ = Kind::Number;
        f.prefix_ = pattern.left(first);
        f.suffix_ = pattern.mid(last + 1);
        const qsizetype dot = core.indexOf('.');
        const QString intPart = dot < 0 ? core : core.left(dot);
        const QString frac = dot < 0 ? QString() : core.mid(dot + 1);
        for (QChar c : intPart)
            if (c != '#' && c != '0' && c != ',')
                return QStringLiteral("formato numérico inválido: \"%1\"").arg(pattern);
        // A comma only switches grouping on; its place in the pattern does not matter, as number()
        // groups by threes.
        f.grouping_ = intPart.contains(',');
        f.minInt_ = int(intPart.count('0'));
        bool optional = false;
        for (QChar c : frac) {
            // Required places come before optional ones: "0.0#" shows one or two decimals, while a
            // '0' after a '#' is refused.
            if (c == '0' && !optional) {
                ++f.minDec_;
            } else if (c == '#') {
                optional = true;
            } else {
                return QStringLiteral("formato numérico inválido: \"%1\"").arg(pattern);
            }
        }
        f.maxDec_ = int(frac.size());
        // Keeps the exponent kScale - maxDec_ in number() from going negative.
        if (f.maxDec_ > Decimal::kScale)
            return QStringLiteral("formato numérico com casas decimais demais: \"%1\"").arg(pattern);
        *out = f;
        return {};
    }
    f.kind_ = Kind::Date;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i].toLower();
        const char token = c.toLatin1();
        // Minutes are 'n' because 'm' is the month. Letter case does not matter, and a run of one
        // letter forms one token with its length as the width.
        if (token == 'd' || token == 'm' || token == 'y' || token == 'h' || token == 'n' || token == 's') {
            qsizetype j = i;
            while (j < pattern.size() && pattern[j].toLower() == c)
                ++j;
            const int width = int(j - i);
            const bool ok = token == 'y' ? (width == 2 || width == 4) : width <= 2;
            if (!ok)
                return QStringLiteral("formato de data inválido: \"%1\"").arg(pattern);
            f.date_.push_back({token, width, {}});
            i = j;
        } else {
            // Neighbouring literal characters are gathered into one part, marked by token 0.
            if (f.date_.isEmpty() || f.date_.back().token != 0)
                f.date_.push_back({});
            f.date_.back().literal += pattern[i];
            ++i;
        }
    }
    bool anyToken = false;
    for (const DatePart& p : f.date_)
        anyToken = anyToken || p.token != 0;
    if (!anyToken)
        return QStringLiteral("formato desconhecido: \"%1\"").arg(pattern);
    *out = f;
    return {};
}

QString Format::number(const Decimal& d) const
{
    __int128 units = d.units();
    const bool negative = units < 0;
    if (negative)
        units = -units;
    // From here q counts the smallest shown place: 2.345 with two decimals gives 234 and a
    // remainder of exactly half, so q becomes 235.
    const __int128 div = pow10(Decimal::kScale - maxDec_);
    __int128 q = units / div;
    if ((units % div) * 2 >= div)
        ++q; // half away from zero
    // A pattern with no '0' before the point shows zero as nothing at all, prefix and suffix
    // included. This looks at the rounded value, so a tiny amount vanishes too.
    if (q == 0 && minInt_ == 0)
        return {};
    const __int128 decUnit = pow10(maxDec_);
    QString intText = int128Text(q / decUnit);
    while (intText.size() < minInt_)
        intText.prepend('0');
    // Works from the right so that earlier insertions do not shift later ones: "1234567" becomes
    // "1234.567", then "1.234.567".
    if (grouping_)
        for (qsizetype i = intText.size() - 3; i > 0; i -= 3)
            intText.insert(i, '.');
    QString frac;
    if (maxDec_ > 0) {
        frac = int128Text(q % decUnit);
        // Restores zeros lost in the conversion: a remainder of 5 with two decimals is "05".
        while (frac.size() < maxDec_)
            frac.prepend('0');
        qsizetype keep = frac.size();
        // Drops trailing zeros down to the required places: under "0.0#", 1.50 keeps "5" and 1.25
        // keeps "25".
        while (keep > minDec_ && frac[keep - 1] == '0')
            --keep;
        frac.truncate(keep);
    }
    QString out = prefix_;
    // The sign follows the prefix, and a value rounded to zero has none: -0.004 with two decimals
    // shows no minus.
    if (negative && q != 0)
        out += '-';
    out += intText;
    if (!frac.isEmpty())
        out += ',' + frac;
    out += suffix_;
    return out;
}

QString Format::apply(const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (kind_) {
    case Kind::Plain:
        return plainText(v);
    case Kind::Number: {
        Decimal d;
        if (Decimal::fromValue(v, &d))
            return number(d);
        return plainText(v);
    }
    case Kind::Date: {
        QDate date;
        QTime time;
        if (!readDateTime(v, &date, &time))
            return plainText(v);
        QString out;
        for (const DatePart& p : date_) {
            int value = 0;
            switch (p.token) {
            case 0:
                out += p.literal;
                // Moves on to the next part, past the padding below, which is for numbers.
                continue;
            case 'd':
                value = date.day();
                break;
            case 'm':
                value = date.month();
                break;
            case 'y':
                value = p.width == 2 ? date.year() % 100 : date.year();
                break;
            case 'h':
                value = time.hour();
                break;
            case 'n':
                value = time.minute();
                break;
            case 's':
                value = time.second();
                break;
            }
            // Pads but never cuts: an hour of 9 is "09" at width 2, and 14 stays "14" at width 1.
            out += QString::number(value).rightJustified(p.width, '0');
        }
        return out;
    }
    }
    return {};
}

} // namespace qor::report
