/*
 * Checks how an amount text and a separate sign text become a signed amount under the decimal
 * separator of the default locale. A table drives ValorComSinal from text to text in Brazilian and
 * United States settings, swapping the separator to suit. The other tests look at the steps
 * beneath it: the kind of result SignedAmountOf reports, and how ReadCents and ReadHundredths
 * round fractions or reject a text. The default locale is state of the whole process, so the tests
 * change it through a guard.
 */
#include "reports/Amounts.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace qor::reports;

namespace {

// The old default is copied before the new one is set. Nested guards unwind in reverse order, so
// the outermost restores the locale the test started with.
class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale& l) : old_(QLocale()) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(old_); }

private:
    QLocale old_;
};

// A row whose result equals its value expects the text back untouched.
struct Case {
    const char* value;
    // The sign counts when it is exactly "-"; " -", "- " and "--" leave 12345 positive. It negates
    // rather than forces a minus, so "-12345" with "-" gives 123,45.
    const char* sign;
    // Trailing zeros of the fraction go: 12340 cents read 123,4 and 100 cents read 1. The lowest
    // 64-bit value with "-" comes back as text because its negation, 9223372036854775808, is one
    // above the highest.
    const char* result; // with a comma as the separator
};

// The worked table, the edge cases around it and the 64-bit reading of the files' amounts.
const Case kCases[] = {
    {"12345", "-", "-123,45"},
    {"12345", "+", "123,45"},
    {"12345", "", "123,45"},
    {"0000012340", "+", "123,4"},
    {"64564,35", "+", "645,64"},
    {"250,5", "+", "2,5"},
    {"251,5", "+", "2,52"},
    {"100", "-", "-1"},
    {"5", "+", "0,05"},
    {"50", "+", "0,5"},
    {"0", "-", "0"},
    {"-12345", "-", "123,45"},
    {"", "-", ""},
    {"12A45", "+", "12A45"},
    {"12345", " -", "123,45"},
    {"12345", "- ", "123,45"},
    {"12345", "--", "123,45"},
    {"  12345  ", "-", "-123,45"},
    {"+12345", "+", "123,45"},
    {"   ", "+", "   "},
    {"2147483647", "+", "21474836,47"},
    {"-2147483648", "+", "-21474836,48"},
    // Beyond 32 bits the amounts still convert: the files' 15-digit amounts.
    {"-2147483648", "-", "21474836,48"},
    {"99999999999", "+", "999999999,99"},
    {"999999999999999", "-", "-9999999999999,99"},
    {"9223372036854775807", "+", "92233720368547758,07"},
    {"9223372036854775808", "+", "9223372036854775808"},
    {"-9223372036854775808", "+", "-92233720368547758,08"},
    {"-9223372036854775808", "-", "-9223372036854775808"},
    {"12 345", "+", "12 345"},
    {"-", "+", "-"},
};

QString withSeparator(const char* text, QChar separator)
{
    return QString::fromUtf8(text).replace(',', separator);
}

} // namespace

TEST(SignedAmountTest, TableInBrazilianAndUnitedStatesSettings)
{
    for (const QLocale& locale :
         {QLocale(QLocale::Portuguese, QLocale::Brazil), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        LocaleGuard guard(locale);
        const QChar separator = locale.decimalPoint().at(0);
        for (const Case& c : kCases) {
            // Texts that are no number in either setting stay as they are.
            const bool kept = QString::fromUtf8(c.value) == QString::fromUtf8(c.result);
            // Input and expectation change together: "64564,35" giving "645,64" is tried as
            // "64564.35" giving "645.64" in United States settings.
            const QString value = kept ? QString::fromUtf8(c.value) : withSeparator(c.value, separator);
            const QString expected = kept ? QString::fromUtf8(c.result) : withSeparator(c.result, separator);
            EXPECT_EQ(ValorComSinal(value, QString::fromUtf8(c.sign)), expected)
                << locale.name().toStdString() << " [" << c.value << "] [" << c.sign << "]";
        }
    }
}

TEST(SignedAmountTest, KindsOfResult)
{
    LocaleGuard guard(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const SignedAmount cents = SignedAmountOf("0000012340", "-");
    EXPECT_EQ(cents.kind, SignedAmount::Cents);
    EXPECT_EQ(cents.amount.cents(), -12340);
    EXPECT_EQ(SignedAmountOf("", "-").kind, SignedAmount::Empty);
    // The leading blank has to survive: an unchanged result carries the text as it came, not a
    // trimmed one.
    const SignedAmount kept = SignedAmountOf(" 12A45", "+");
    EXPECT_EQ(kept.kind, SignedAmount::Unchanged);
    EXPECT_EQ(kept.text, " 12A45");
    // A point is no separator in Brazil; a comma none in the United States.
    EXPECT_EQ(SignedAmountOf("64564.35", "+").kind, SignedAmount::Unchanged);
    // Takes effect over the Brazilian guard, which is still alive, and is undone before it.
    LocaleGuard us(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(SignedAmountOf("64564,35", "+").kind, SignedAmount::Unchanged);
    // The input already counts cents, so .35 is a fraction of a cent and rounds away.
    EXPECT_EQ(SignedAmountOf("64564.35", "+").amount.cents(), 64564);
}

// An exact half goes to the even neighbour: 1,5 and 2,5 both give 2, and -3,5 gives -4. Anything
// beyond the half rounds away from zero, as 0,50001 gives 1.
TEST(SignedAmountTest, HalvesRoundToTheEvenWhole)
{
    LocaleGuard guard(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const struct {
        const char* text;
        qint64 whole;
    } cases[] = {{"0,5", 0},   {"1,5", 2},   {"2,5", 2}, {"2,51", 3}, {"2,4999", 2}, {"-2,5", -2},
                 {"-3,5", -4}, {"-2,6", -3}, {",5", 0},  {"7,", 7},   {"007", 7},    {"0,50001", 1}};
    for (const auto& c : cases) {
        const auto v = ReadCents(c.text);
        // Stops here on failure, since v is dereferenced below. The optional from ReadHundredths
        // needs no such check: an empty one simply compares unequal to the number.
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(v->cents(), c.whole) << c.text;
        EXPECT_EQ(ReadHundredths(c.text), c.whole) << c.text; // rates read alike
    }
    // A lone separator or sign is no number, although ",5" and "7," above are. The last entry is a
    // digit outside ASCII, which must be refused as well.
    for (const char* bad : {"", " ", ",", "+", "1,2,3", "1e3", "(5)", "R$ 5", "٣"}) {
        EXPECT_FALSE(ReadCents(QString::fromUtf8(bad)).has_value()) << bad;
        EXPECT_FALSE(ReadHundredths(QString::fromUtf8(bad)).has_value()) << bad;
    }
}
