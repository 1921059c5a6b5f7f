#pragma once
// Money as a whole number of cents in 64 bits: read from the issuer's fields and from Brazilian
// text, laid out in the system's fixed layouts whatever the machine's locale. No floating point
// inside; where a fraction of a cent must go, the caller names the rounding.
#include <QString>
#include <array>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace qor::core {

enum class Rounding {
    HalfAwayFromZero, // 0,125 -> 0,13; -0,125 -> -0,13
    HalfToEven,       // 0,125 -> 0,12; 0,135 -> 0,14
    // The first dropped place rounded half away from zero, then the rest cut, as the issuer converts
    // dollars (thousandths, then cents): 0,0149 -> 0,015 -> 0,01; 0,0095 -> 0,010 -> 0,01.
    NextPlaceThenCut,
};

// The issuer's separate sign text, blanks around it trimmed: "-" negates, "+" keeps, any other
// (blank included) gives zero.
enum class Sign { Minus, Plus, Zero };
Sign SignOf(QStringView text);
// The same of UTF-8 bytes; allocates nothing for ASCII ones.
Sign SignOf(std::string_view utf8);

class Amount {
public:
    constexpr Amount() = default;
    static constexpr Amount fromCents(qint64 cents) { return Amount(cents); }
    constexpr qint64 cents() const { return cents_; }
    constexpr bool isNegative() const { return cents_ < 0; }

    // Whole cents and the issuer's separate sign (SignOf).
    static constexpr Amount fromSigned(Sign sign, qint64 cents)
    {
        return Amount(sign == Sign::Minus ? -cents : sign == Sign::Plus ? cents : 0);
    }
    static Amount fromSigned(const QString& sign, qint64 cents) { return fromSigned(SignOf(sign), cents); }

    // A Brazilian text as a user types it (text::ReadDecimalText, points between thousands wherever
    // they stand): "1.234,56", "-9,5", ",5", "1500", "1.5" (15). Places beyond the cents are
    // rounded as told. Nothing for any other text or a value beyond 64 bits.
    static std::optional<Amount> parse(const QString& text, Rounding rounding = Rounding::HalfAwayFromZero);

    // A count of cents that may carry a fraction after `decimalPoint` (the regional texts of the
    // summary tables: "12345", " -0012 ", "12,5"), the fraction rounded as told. Nothing for any
    // other text or a value beyond 64 bits.
    static std::optional<Amount> parseCents(const QString& text, const QString& decimalPoint, Rounding rounding);

    // The whole cents a text begins with: spaces and tabs skipped, one optional sign, then digits
    // up to the first other character (a decimal part is dropped); no digits read as 0. Nothing
    // when the value is beyond 64 bits. `digits` (when given) gets the digits read without
    // leading zeros ("0" for none), a view into `text`.
    static std::optional<Amount> readLeading(QStringView text, QStringView* digits = nullptr);

    // `units` with `decimals` implied places (ten-thousandths: 4) rounded to cents as told.
    static Amount fromUnits(qint64 units, int decimals, Rounding rounding);

    // A floating number of cents rounded as told; nothing when it is no finite 64-bit value.
    static std::optional<Amount> fromCentsDouble(double cents, Rounding rounding);

    // This amount times `rate`, which has `decimals` implied places (thousandths: 3), rounded back
    // to the amount's own places as told; nothing when the result is beyond 64 bits.
    std::optional<Amount> times(qint64 rate, int decimals, Rounding rounding) const;

    // "#,##0.00": "-1.234,56", "0,00".
    QString text() const;
    // Decimal comma (or `separator`), no thousands points, no trailing zeros: "-1234,5", "0".
    QString plain(const QString& separator = QStringLiteral(",")) const;
    // Room for the digits of any amount.
    using DigitRoom = std::array<QChar, 20>;
    // The magnitude's digits without leading zeros ("0" for zero), written into `room`: fixed-width
    // fields lay them out without a text of their own.
    QStringView digits(DigitRoom& room) const;
    // Reais as a workbook number.
    double reais() const { return double(cents_) / 100.0; }

    friend constexpr Amount operator+(Amount a, Amount b) { return Amount(a.cents_ + b.cents_); }
    friend constexpr Amount operator-(Amount a, Amount b) { return Amount(a.cents_ - b.cents_); }
    constexpr Amount operator-() const { return Amount(-cents_); }
    constexpr Amount& operator+=(Amount b)
    {
        cents_ += b.cents_;
        return *this;
    }
    // The sum, or nothing when it is beyond 64 bits.
    std::optional<Amount> plus(Amount b) const
    {
        qint64 sum = 0;
        return __builtin_add_overflow(cents_, b.cents_, &sum) ? std::nullopt : std::optional<Amount>(Amount(sum));
    }
    friend constexpr auto operator<=>(Amount, Amount) = default;

private:
    constexpr explicit Amount(qint64 cents) : cents_(cents) {}
    qint64 cents_ = 0;
};

// The issuer's signed whole-number field, raw bytes as cut from the line: blanks anywhere are
// skipped, one leading sign may come, reading stops at the first character that cannot continue
// the number; no digits read as 0. False when the value does not fit 64 bits or has more than
// `maxDigits` significant digits (leading zeros aside; 0: no such limit). Allocates nothing: the
// import readers call it per field.
bool ReadSignedField(std::string_view field, qint64* out, int maxDigits = 0);

// `units` with `decimals` implied places (cents: 2, a rate in thousandths: 3) laid out as
// "#,##0.<decimals>" (grouped) or without points and trailing zeros (plain).
QString GroupedUnits(qint64 units, int decimals);
QString PlainUnits(qint64 units, int decimals, const QString& separator = QStringLiteral(","));
// The grouped and plain forms appended as bytes (for values written row by row without a QString).
void AppendGroupedUnits(std::string& out, qint64 units, int decimals);
void AppendPlainUnits(std::string& out, qint64 units, int decimals, std::string_view separator);
// `value` in units of 10^-n rounded to units of 10^-(n - dropped) as told.
qint64 RoundUnits(qint64 value, int dropped, Rounding rounding);
// `units` times `rate`, which has `decimals` implied places, rounded back to the units' own
// places as told; nothing when the result is beyond 64 bits.
std::optional<qint64> MultiplyUnits(qint64 units, qint64 rate, int decimals, Rounding rounding);
// "#,##0" of a whole number.
QString GroupedWhole(qint64 whole);

} // namespace qor::core
