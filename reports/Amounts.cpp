#include "reports/Amounts.h"

#include <QLocale>
#include <limits>

namespace qor::reports {

namespace {

QString withPoints(quint64 n)
{
    QString digits = QString::number(n);
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, '.');
    return digits;
}

quint64 magnitude(qint64 v)
{
    return v < 0 ? quint64(0) - quint64(v) : quint64(v);
}

} // namespace

qint64 SignedCents(const QString& sign, qint64 cents)
{
    const QString s = sign.trimmed();
    return s == QLatin1String("-") ? -cents : s == QLatin1String("+") ? cents : 0;
}

QString Cents2(qint64 cents)
{
    const quint64 m = magnitude(cents);
    const QString text = withPoints(m / 100) + ',' + QString::number(m % 100).rightJustified(2, '0');
    return cents < 0 ? '-' + text : text;
}

QString DecimalText(qint64 units, int decimals, const QString& separator)
{
    quint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const quint64 m = magnitude(units);
    QString text = QString::number(m / scale);
    QString fraction = QString::number(m % scale).rightJustified(decimals, '0');
    while (fraction.endsWith('0'))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += separator + fraction;
    return units < 0 ? '-' + text : text;
}

QString Grouped(qint64 whole)
{
    if (whole == 0)
        return {};
    return whole < 0 ? '-' + withPoints(magnitude(whole)) : withPoints(magnitude(whole));
}

QString RateText(qint64 hundredths)
{
    return Cents2(hundredths) + '%';
}

std::optional<qint64> ReadWhole(const QString& text)
{
    const QString t = text.trimmed();
    const QString point = QLocale().decimalPoint();
    qsizetype i = 0;
    const qsizetype n = t.size();
    bool negative = false;
    if (i < n && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    // The magnitude is gathered as a negative number, so the most negative value fits too.
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    qint64 whole = 0;
    int digits = 0;
    for (; i < n && t[i].isDigit() && t[i].unicode() < 128; ++i, ++digits) {
        const int d = t[i].unicode() - '0';
        if (whole < (kMin + d) / 10)
            return std::nullopt;
        whole = whole * 10 - d;
    }
    bool up = false;
    if (i < n && !point.isEmpty() && t.mid(i, point.size()) == point) {
        i += point.size();
        int first = -1;
        bool restNonZero = false;
        for (; i < n && t[i].isDigit() && t[i].unicode() < 128; ++i, ++digits) {
            const int d = t[i].unicode() - '0';
            if (first < 0)
                first = d;
            else if (d != 0)
                restNonZero = true;
        }
        const bool odd = (whole % 2) != 0;
        up = first > 5 || (first == 5 && (restNonZero || odd));
    }
    if (i != n || digits == 0)
        return std::nullopt;
    if (up) {
        if (whole == kMin)
            return std::nullopt;
        --whole;
    }
    if (negative)
        return whole;
    if (whole == kMin)
        return std::nullopt;
    return -whole;
}

SignedAmount SignedAmountOf(const QString& amount, const QString& sign)
{
    SignedAmount a;
    if (amount.isEmpty())
        return a;
    const std::optional<qint64> value = ReadWhole(amount);
    const bool negate = sign == QLatin1String("-");
    if (!value || (negate && *value == std::numeric_limits<qint64>::min())) {
        a.kind = SignedAmount::Unchanged;
        a.text = amount;
        return a;
    }
    a.kind = SignedAmount::Cents;
    a.cents = negate ? -*value : *value;
    return a;
}

QString ValorComSinal(const QString& amount, const QString& sign)
{
    const SignedAmount a = SignedAmountOf(amount, sign);
    switch (a.kind) {
    case SignedAmount::Empty:
        return {};
    case SignedAmount::Unchanged:
        return a.text;
    case SignedAmount::Cents:
        break;
    }
    return DecimalText(a.cents, 2, QLocale().decimalPoint());
}

} // namespace qor::reports
