#include "reports/Amounts.h"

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

QString DecimalText(qint64 units, int decimals)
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
        text += ',' + fraction;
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

} // namespace qor::reports
