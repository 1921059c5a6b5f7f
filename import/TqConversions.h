#pragma once
// Conversions of the fixed-width fields of a TQ statement (raw bytes of their columns) into the
// values a statement database stores. Pure functions; a field that cannot be converted throws
// FieldError, which the writer turns into a failure naming the file and line.
#include "platform/failure/Failure.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <string_view>

namespace qor::import::tq {

// A field that does not convert (number 13).
using FieldError = ConversionError;

// Numeric value of a field: blanks anywhere are skipped, an optional sign may lead, reading
// stops at the first character that cannot continue a whole number; no leading number gives 0
// ("000123" -> 123, six blanks -> 0, "12AB" -> 12). More than 18 significant
// digits throw FieldError.
qint64 numero(std::string_view field);

// The digits of numero() as the text columns keep them ("0001234" -> "1234", blanks -> "0").
QString numeroTexto(std::string_view field);

// A YYMMDD date as the stored ISO text "20YY-MM-DD 00:00:00"; "000000" is no date and gives a
// null QString. Anything but six digits, or an impossible month or day, throws FieldError.
QString data(std::string_view yymmdd);
// The same into `iso` without a QString; false for no date.
bool dataIso(std::string_view yymmdd, char (&iso)[19]);

// A date as a bound value: no date is Null.
inline QVariant dateValue(const QString& iso)
{
    return iso.isNull() ? QVariant() : QVariant(iso);
}
inline std::optional<QString> dateOrNull(const QString& iso)
{
    return iso.isNull() ? std::nullopt : std::optional<QString>(iso);
}

// Client account: characters 6 to 11 of the spending card as a 32-bit number. Throws FieldError
// when they are not a number.
qint32 contaCliente(std::string_view spendingCard);

// Dollar balance to pay converted into reais: rate (thousandths) x balance (cents, with its sign
// field), rounded to thousandths and then cut to cents. A sign other than "+" or "-" counts as
// zero. Computed in integers: 00002345 x +123456 gives 289504 with sign "+".
struct SaldoConvertido {
    QString sinal; // "+" or "-"
    qint64 centavos = 0;
};
SaldoConvertido saldoConvertido(std::string_view rate, std::string_view sign, std::string_view amount);

} // namespace qor::import::tq
