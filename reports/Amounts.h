#pragma once
// Amounts of the report tables: integer cents with a sign text in, pt-BR texts out, without
// floating point and without formatting a number only to read it back.
#include <QString>

namespace qor::reports {

// "-" negates, "+" keeps, any other sign (blank included) gives zero; the sign is trimmed.
qint64 SignedCents(const QString& sign, qint64 cents);

// "#,##0.00": -1.234,56 / 0,00.
QString Cents2(qint64 cents);
// Decimal comma, no thousands points, no trailing zeros: -1234,5 / 12,5 / 0. `decimals` places
// are implied in `units` (2 for cents, 3 for a rate in thousandths: 3125 gives 3,125).
QString DecimalText(qint64 units, int decimals = 2);
// "#,###" of a whole number: 3.125; zero gives the empty text.
QString Grouped(qint64 whole);
// A rate kept in hundredths of a percent: 1234 gives 12,34%.
QString RateText(qint64 hundredths);

} // namespace qor::reports
