#include "reports/Amounts.h"

#include "core/Amount.h"

#include <QLocale>
#include <limits>

namespace qor::reports {

QString Grouped(qint64 whole)
{
    return whole == 0 ? QString() : core::GroupedWhole(whole);
}

QString RateText(qint64 hundredths)
{
    return core::GroupedUnits(hundredths, 2) + '%';
}

std::optional<qint64> ReadWhole(const QString& text)
{
    const auto a = core::Amount::parseCents(text, QLocale().decimalPoint(), core::Rounding::HalfToEven);
    return a ? std::optional<qint64>(a->cents()) : std::nullopt;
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
    return core::PlainUnits(a.cents, 2, QLocale().decimalPoint());
}

} // namespace qor::reports
