#pragma once
// Values of report fields as texts in the program's pt-BR forms, and exact decimal sums.
#include <QString>
#include <QVariant>
#include <QVector>

namespace qor::report {

// A decimal number with nine fixed decimals: sums of any number of amounts stay exact.
class Decimal {
public:
    static constexpr int kScale = 9;
    Decimal() = default;
    static Decimal fromUnits(__int128 units)
    {
        Decimal d;
        d.units_ = units;
        return d;
    }
    static Decimal fromInteger(qint64 v);

    // Reads a field value: an integer, a real (its shortest decimal form, so 123.45 stays 123.45)
    // or a text. Texts are read by text::ReadDecimalText with Points::ThousandsOrDecimal:
    // "-1.234,56", "1234,5", "0,00", "1.234", "12.345.678"; a lone point that splits no groups of
    // three is a stored value's decimal point ("0.125", "1234.5"). Returns false for NULL, an empty
    // text or a text that is no number (*bad = true).
    static bool fromValue(const QVariant& v, Decimal* out, bool* bad = nullptr);
    static bool fromText(const QString& text, Decimal* out);

    Decimal& operator+=(const Decimal& o)
    {
        units_ += o.units_;
        return *this;
    }
    bool operator==(const Decimal& o) const { return units_ == o.units_; }
    bool isZero() const { return units_ == 0; }
    bool isNegative() const { return units_ < 0; }
    __int128 units() const { return units_; }

private:
    __int128 units_ = 0;
};

// A display pattern, checked when the template is read.
//   numbers: "#,##0.00" (the "," asks for thousands points, the digits after "." the decimals,
//            "0" fixed, "#" only when not zero), "0", "#,###" (zero gives an empty text);
//            text before and after the digits is kept ("R$ #,##0.00", "0.00%").
//   dates:   "dd/mm/yyyy", with d, dd, m, mm, yy, yyyy, hh, nn (minutes), ss.
//   empty:   the value as it is (numbers with a decimal comma, no thousands points).
class Format {
public:
    Format() = default;
    // Empty error text when the pattern is one of the forms above.
    static QString parse(const QString& pattern, Format* out);

    bool isNumber() const { return kind_ == Kind::Number; }
    bool isDate() const { return kind_ == Kind::Date; }
    const QString& pattern() const { return pattern_; }

    // NULL and empty texts give an empty text; a value that does not read as a number or a date
    // under a number or date pattern is shown as it is.
    QString apply(const QVariant& v) const;
    QString number(const Decimal& d) const;

private:
    enum class Kind { Plain, Number, Date };
    struct DatePart {
        char token = 0; // 'd', 'm', 'y', 'h', 'n', 's' or 0 for literal text
        int width = 0;
        QString literal;
    };
    Kind kind_ = Kind::Plain;
    QString pattern_;
    QString prefix_, suffix_;
    bool grouping_ = false;
    int minInt_ = 1;
    int minDec_ = 0;
    int maxDec_ = 0;
    QVector<DatePart> date_;
};

// The value without a pattern: integers as digits, reals with a decimal comma, texts as they are.
QString plainText(const QVariant& v);

// "2024-03-05", "2024-03-05 10:20:30", "2024-03-05T10:20:30" or "05/03/2024" (day first).
bool readDateTime(const QVariant& v, QDate* date, QTime* time);

} // namespace qor::report
