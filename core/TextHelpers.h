#pragma once
// Dates, amounts and SQL values in the system's fixed Brazilian layouts, whatever the locale
// of the machine.
#include "platform/failure/Failure.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <string_view>

namespace qor::core {

// Reads a date: a QDate/QDateTime, or a text day-first "d/m/yy[yy][ h:mm[:ss]]" (separators
// "/", "-" or ".") or ISO "yyyy-mm-dd[ hh:mm[:ss]]". Two-digit years are 20YY. A text without
// a time is midnight. Throws ConversionError for anything else.
QDateTime LeData(const QVariant& value);

// The stored layout of a day: "yyyy-MM-dd 00:00:00".
QString IsoDay(const QDate& day);

// Lays a date out by one of the fixed pattern names ("dd/mm/aaaa", "ddmmaaaahhmmss", ...);
// any other pattern gives the empty text. Throws ConversionError when the value is no date.
QString FormataData(const QVariant& date, const QString& pattern);
// Two-digit month of a date. Throws ConversionError when the value is no date.
QString MesDaData(const QVariant& date);

// Cents (or thousandths with 3 decimals) and a sign text ("-", "+"; anything else is zero) as
// "#,##0.00" / "#,##0.000" with "." between thousands and a decimal comma.
QString FormatValor(const QString& sign, double amount, int decimals = 2);

// A folder text without its trailing "\" or "/" (untrimmed), otherwise trimmed.
QString AjustaTexto(const QString& text);

// A value as the text a statement binds for it: Null gives the empty text, numbers are written
// with a decimal comma, and apostrophes become blanks (stored texts were compared that way).
QString SqlTexto(const QVariant& value);
// Whether the bytes are ASCII only: such a text is the same as bytes and as a QString, so the
// row-by-row code may work on its bytes.
bool IsAscii(std::string_view bytes);
// The bytes without the blanks QString::trimmed() removes from an ASCII text (space, \t to \r).
std::string_view TrimmedAscii(std::string_view bytes);

// A value as text the Brazilian way (numbers with a decimal comma, dates dd/mm/yyyy).
QString TextoDoValor(const QVariant& value);

// "dd/mm/yyyy[ hh:mm:ss]" (or a two-digit year) to the ISO value "yyyy-MM-dd HH:mm:ss" that a
// statement binds. Throws ConversionError for any other layout or an impossible date.
QString SqlData(const QString& text);

// Description of an error number: the system's numbers (13, 3021, 3022, ...), else the database
// engine's codes.
QString DescricaoErro(int number);
// Shows the number, " : " and its description under the title "Erro !".
void MostraErro(int number);
// The same for a caught failure: an engine failure without a number shows its own text and
// "(SQLite n)".
void MostraErro(const Failure& failure);

} // namespace qor::core
