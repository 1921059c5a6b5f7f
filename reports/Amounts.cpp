/*
 * Converts amount and sign texts of the report tables to whole cents and back to text. ReadCents()
 * is the one parser here; the others build on it, and ValorComSinal() turns what SignedAmountOf()
 * found into text.
 */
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

std::optional<core::Amount> ReadCents(const QString& text)
{
    // A half goes to the even neighbour: "2,5" reads as 2 cents and "3,5" as 4, with a comma as
    // decimal separator.
    return core::Amount::parseCents(text, QLocale().decimalPoint(), core::Rounding::HalfToEven);
}

std::optional<qint64> ReadHundredths(const QString& text)
{
    const std::optional<core::Amount> a = ReadCents(text);
    return a ? std::optional<qint64>(a->cents()) : std::nullopt;
}

SignedAmount SignedAmountOf(const QString& amount, const QString& sign)
{
    SignedAmount a;
    if (amount.isEmpty())
        return a;
    const std::optional<core::Amount> value = ReadCents(amount);
    const bool negate = sign == QLatin1String("-");
    // The smallest 64-bit value has no positive counterpart, so negating it would overflow; it is
    // kept as text instead.
    if (!value || (negate && value->cents() == std::numeric_limits<qint64>::min())) {
        a.kind = SignedAmount::Unchanged;
        a.text = amount;
        return a;
    }
    a.kind = SignedAmount::Cents;
    // The sign negates rather than sets: "-500" with "-" becomes plus 500 cents.
    a.amount = negate ? -*value : *value;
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
    return a.amount.plain(QLocale().decimalPoint());
}

} // namespace qor::reports
