#pragma once
// Amounts of the report tables: integer cents with a sign text in, pt-BR texts out, without
// floating point and without formatting a number only to read it back.
#include "core/Amount.h"

#include <QString>
#include <optional>

namespace qor::reports {

// "#,###" of a whole number: 3.125; zero gives the empty text.
QString Grouped(qint64 whole);
// A rate kept in hundredths of a percent: 1234 gives 12,34%.
QString RateText(qint64 hundredths);

// Amounts of the LW summary tables: a text of hundredths and a separate sign text.
//
// A count of cents as the user's regional settings read one: blanks around it, leading zeros and
// a leading "+" or "-" allowed, a fraction after the settings' decimal separator rounded to the
// nearest whole cent (a half to the even neighbour). 64-bit: the files' 15-digit amounts fit.
// Nothing when the text is no such number.
std::optional<core::Amount> ReadCents(const QString& text);
// A rate the tables keep in hundredths, written and read the same way (a rate is no amount).
std::optional<qint64> ReadHundredths(const QString& text);

// An amount with its sign: "-" exactly negates; the empty amount gives nothing to write; a text
// that does not convert is kept as it came.
struct SignedAmount {
    enum Kind { Empty, Cents, Unchanged };
    Kind kind = Empty;
    core::Amount amount; // Cents
    QString text;        // Unchanged: the amount text as passed
};
SignedAmount SignedAmountOf(const QString& amount, const QString& sign);

// The signed amount as the user's regional text: "-123,45", "2,5", "0,05", "0"; the empty text
// for an empty amount, the amount text itself when it does not convert.
QString ValorComSinal(const QString& amount, const QString& sign);

} // namespace qor::reports
