/*
 * Converts the raw bytes of fixed-width statement columns into numbers, ISO dates and converted
 * balances. numero() is the base for the number texts and the balance conversion, and dataIso()
 * does the work of data(). A field that cannot be converted throws FieldError with the offending
 * bytes quoted, and nothing is kept between calls.
 */
#include "import/TqConversions.h"

#include "core/Amount.h"

#include <QDate>

#include <algorithm>

namespace qor::import::tq {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The caller must have checked that both characters exist and are digits: "24" gives 2 * 10 + 4.
int twoDigits(std::string_view s, size_t at)
{
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

QString quoted(std::string_view s)
{
    // The length is passed because a view need not end in a null byte.
    return '"' + QString::fromLatin1(s.data(), qsizetype(s.size())) + '"';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

qint64 numero(std::string_view field)
{
    qint64 value = 0;
    // 18 significant digits, as the statement's columns hold them.
    if (!core::ReadSignedField(field, &value, 18))
        throw FieldError("Número grande demais: " + quoted(field));
    return value;
}

QString numeroTexto(std::string_view field)
{
    return QString::number(numero(field));
}

// Fills `iso` only when it returns true, and writes no terminating null: callers must pass the
// length 19 along.
bool dataIso(std::string_view yymmdd, char (&iso)[19])
{
    // Must come first, because month 00 would otherwise be refused below as an impossible date.
    if (yymmdd == "000000")
        return false;
    bool digits = yymmdd.size() == 6;
    for (size_t i = 0; digits && i < 6; ++i)
        digits = isDigit(yymmdd[i]);
    if (digits) {
        // "240315" gives 2024, 3, 15; "240230" fails the calendar test and throws.
        const int year = 2000 + twoDigits(yymmdd, 0), month = twoDigits(yymmdd, 2), day = twoDigits(yymmdd, 4);
        if (QDate::isValid(year, month, day)) {
            // The template supplies the century, separators and time; year, month and day then
            // overwrite offsets 2, 5 and 8.
            std::copy_n("20YY-MM-DD 00:00:00", 19, iso);
            std::copy_n(yymmdd.data(), 2, iso + 2);
            std::copy_n(yymmdd.data() + 2, 2, iso + 5);
            std::copy_n(yymmdd.data() + 4, 2, iso + 8);
            return true;
        }
    }
    throw FieldError("Data inválida: " + quoted(yymmdd));
}

QString data(std::string_view yymmdd)
{
    char iso[19];
    return dataIso(yymmdd, iso) ? QString::fromLatin1(iso, 19) : QString();
}

qint32 contaCliente(std::string_view spendingCard)
{
    // A card of five characters or fewer gives an empty part, which throws below.
    const std::string_view part = trimmed(spendingCard.size() > 5 ? spendingCard.substr(5, 6) : std::string_view());
    bool ok = !part.empty();
    qint32 value = 0;
    for (char c : part) {
        ok = ok && isDigit(c);
        // Runs on after a bad character, which is harmless: six characters cannot overflow, and
        // the value is dropped by the throw.
        value = value * 10 + (c - '0');
    }
    if (!ok)
        throw FieldError("Conta cliente inválida no cartão " + quoted(spendingCard));
    return value;
}

SaldoConvertido saldoConvertido(std::string_view rate, std::string_view sign, std::string_view amount)
{
    const std::string_view s = trimmed(sign);
    const int factor = s == "-" ? -1 : s == "+" ? 1 : 0;
    const core::Amount balance = core::Amount::fromCents(numero(amount) * factor);
    const qint64 r = numero(rate);
    const std::optional<core::Amount> converted = balance.times(r, 3, core::Rounding::NextPlaceThenCut);
    if (!converted)
        throw FieldError("Saldo convertido grande demais: " + quoted(rate) + " x " + quoted(amount));
    SaldoConvertido out;
    // The amount is kept without its sign, which goes into `sinal`.
    out.centavos = converted->isNegative() ? -converted->cents() : converted->cents();
    // The sign survives the cut while the thousandths are not zero (then they are few and fit).
    const bool negative = out.centavos != 0 ? converted->isNegative()
                                            : balance.times(r, 2, core::Rounding::HalfAwayFromZero)->isNegative();
    out.sinal = negative ? QStringLiteral("-") : QStringLiteral("+");
    return out;
}

} // namespace qor::import::tq
