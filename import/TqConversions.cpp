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

int twoDigits(std::string_view s, size_t at)
{
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

QString quoted(std::string_view s)
{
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

bool dataIso(std::string_view yymmdd, char (&iso)[19])
{
    if (yymmdd == "000000")
        return false;
    bool digits = yymmdd.size() == 6;
    for (size_t i = 0; digits && i < 6; ++i)
        digits = isDigit(yymmdd[i]);
    if (digits) {
        const int year = 2000 + twoDigits(yymmdd, 0), month = twoDigits(yymmdd, 2), day = twoDigits(yymmdd, 4);
        if (QDate::isValid(year, month, day)) {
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
    const std::string_view part = trimmed(spendingCard.size() > 5 ? spendingCard.substr(5, 6) : std::string_view());
    bool ok = !part.empty();
    qint32 value = 0;
    for (char c : part) {
        ok = ok && isDigit(c);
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
    // rate / 1000 x amount / 100 = product / 100000 reais; 128 bits hold any pair of fields.
    __int128 product = static_cast<__int128>(numero(rate)) * numero(amount) * factor;
    const bool negative = product < 0;
    if (negative)
        product = -product;
    const __int128 thousandths = (product + 50) / 100; // rounded half away from zero
    SaldoConvertido out;
    out.centavos = static_cast<qint64>(thousandths / 10); // the third decimal is cut
    out.sinal = negative && thousandths != 0 ? QStringLiteral("-") : QStringLiteral("+");
    return out;
}

} // namespace qor::import::tq
