/*
 * Checks money held as whole cents in 64 bits: the texts it is shown as, the reading of issuer
 * fields and typed amounts, the rounding modes, sums and products. The cases stand mostly in
 * tables that a loop runs through, and orNone() turns a refused result into a marker so that one
 * column can hold both values and refusals. The greatest and least 64-bit values recur because a
 * result one step beyond them must be refused, not wrapped round. The last test checks that a
 * replaced clock gives way to the system clock again.
 */
#include "core/Amount.h"
#include "platform/clock/Clock.h"
#include "tests/support/FixedClock.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <limits>

using namespace qor;
using core::Amount;
using core::Rounding;

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
// No case may have this as its real result, or a refusal and a value would look alike.
constexpr qint64 kNone = 42424242; // "nothing" in the tables below

qint64 orNone(const std::optional<Amount>& a)
{
    return a ? a->cents() : kNone;
}

// The texts the system shows, whatever the machine's locale.
TEST(Amount, LayoutsOfTheSameCents)
{
    const QLocale before;
    // This locale writes 1,234.56, so the expected 1.234,56 shows that the layouts do not follow
    // the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // For 150 cents, text always has two places ("1,50"), plain drops grouping and closing zeros
    // ("1,5"), and digits gives the bare count without a sign ("150"). The magnitude of kMin is
    // one more than kMax, so it cannot be had by negating a qint64.
    struct Case {
        qint64 cents;
        const char *text, *plain, *digits;
    } cases[] = {
        {0, "0,00", "0", "0"},
        {5, "0,05", "0,05", "5"},
        {-5, "-0,05", "-0,05", "5"},
        {150, "1,50", "1,5", "150"},
        {123456, "1.234,56", "1234,56", "123456"},
        {-100000000, "-1.000.000,00", "-1000000", "100000000"},
        {kMax, "92.233.720.368.547.758,07", "92233720368547758,07", "9223372036854775807"},
        {kMin, "-92.233.720.368.547.758,08", "-92233720368547758,08", "9223372036854775808"},
    };
    for (const auto& c : cases) {
        const Amount a = Amount::fromCents(c.cents);
        EXPECT_EQ(a.text(), c.text) << c.cents;
        EXPECT_EQ(a.plain(), c.plain) << c.cents;
        Amount::DigitRoom room;
        EXPECT_EQ(a.digits(room), QString(c.digits)) << c.cents;
    }
    EXPECT_EQ(Amount::fromCents(-1234).plain(QStringLiteral(".")), "-12.34");
    EXPECT_EQ(core::GroupedUnits(123456, 3), "123,456");
    EXPECT_EQ(core::PlainUnits(3100, 3), "3,1");
    EXPECT_EQ(core::GroupedWhole(-1234567), "-1.234.567");
    // The default locale belongs to the whole process, so the old one is put back.
    QLocale::setDefault(before);
}

// An export field's leading whole cents: a decimal part is dropped, no number reads as 0.
TEST(Amount, LeadingCentsOfAField)
{
    // The digits column has neither sign nor leading zeros. It is filled even where the number
    // does not fit and the amount itself is missing.
    const struct {
        const char* in;
        qint64 cents;
        const char* digits;
    } cases[] = {{"00012345", 12345, "12345"},
                 {"  42", 42, "42"},
                 {"\t-120", -120, "120"},
                 {"+7", 7, "7"},
                 {"12.99", 12, "12"},
                 {"12 3", 12, "12"},
                 {"abc", 0, "0"},
                 {"", 0, "0"},
                 {"-0", 0, "0"},
                 {"- 5", 0, "0"},
                 {"\u0661\u0662", 0, "0"}, // digits of another script are no digits
                 {"9223372036854775807", kMax, "9223372036854775807"},
                 {"-9223372036854775808", kMin, "9223372036854775808"},
                 {"9223372036854775808", kNone, "9223372036854775808"},
                 {"99999999999999999999999", kNone, "99999999999999999999999"}};
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.in);
        // A view owns no characters, so text is a named variable that outlives it.
        QStringView digits;
        EXPECT_EQ(orNone(Amount::readLeading(text, &digits)), c.cents) << c.in;
        EXPECT_EQ(digits, QString(c.digits)) << c.in;
    }
}

TEST(Amount, IssuerFields)
{
    // Just one "-" or "+", with blanks around it or not, counts as a sign. With anything else the
    // amount becomes 0, whatever its cents.
    struct Sign {
        const char* sign;
        qint64 cents;
    } signs[] = {{"-", -250}, {" - ", -250}, {"+", 250}, {"", 0}, {" ", 0}, {"x", 0}, {"--", 0}};
    for (const auto& s : signs)
        EXPECT_EQ(Amount::fromSigned(s.sign, 250).cents(), s.cents) << s.sign;

    // Blanks between digits are passed over, so "   -0012 3" gives -123, while another character
    // ends the number: "12AB34" gives 12. A field without digits reads as 0 and is not a failure.
    struct Field {
        const char* bytes;
        qint64 value; // kNone: does not fit
    } fields[] = {
        {"000000012345", 12345},
        {"   -0012 3", -123},
        {"+000", 0},
        {"      ", 0},
        {"12AB34", 12},
        {"-", 0},
        {"1-2", 1},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"9223372036854775808", kNone},
        {"00000000000000000000000000001", 1},
        {"99999999999999999999", kNone},
    };
    for (const auto& f : fields) {
        qint64 v = kNone;
        // The value is used only when the call succeeded, so what a failed call leaves in v does
        // not matter.
        const bool ok = core::ReadSignedField(f.bytes, &v);
        EXPECT_EQ(ok ? v : kNone, f.value) << f.bytes;
    }
    qint64 v = 0;
    // The limit counts digits after the leading zeros: 18 here, so it is accepted. The number
    // below has 19 and is refused, although it would fit in 64 bits.
    EXPECT_TRUE(core::ReadSignedField("-000123456789012345678", &v, 18));
    EXPECT_EQ(v, -123456789012345678);
    EXPECT_FALSE(core::ReadSignedField("1234567890123456789", &v, 18));
}

TEST(Amount, BrazilianTextAndItsRounding)
{
    // "0,125" is 12.5 cents: away from zero gives 13, the even neighbour is 12. "0,135" is 13.5
    // and gives 14 both ways. "0,1250001" lies above the half, so it gives 13 in both modes.
    // Unlike an issuer field, a text that is no number is refused.
    struct Case {
        const char* text;
        qint64 away, even;
    } cases[] = {
        {"1.234,56", 123456, 123456},
        {" -9,5 ", -950, -950},
        {"+1500", 150000, 150000},
        {",5", 50, 50},
        {"1.5", 1500, 1500}, // points group thousands wherever they stand
        {"0,125", 13, 12},
        {"0,135", 14, 14},
        {"-0,125", -13, -12},
        {"0,1250001", 13, 13},
        {"9,554", 955, 955},
        {"92.233.720.368.547.758,07", kMax, kMax},
        {"-92.233.720.368.547.758,08", kMin, kMin},
        {"92.233.720.368.547.758,075", kNone, kNone},
        {"", kNone, kNone},
        {",", kNone, kNone},
        {"-", kNone, kNone},
        {"1 500", kNone, kNone},
        {"1,2,3", kNone, kNone},
        {"R$ 5", kNone, kNone},
        {"5e2", kNone, kNone},
    };
    for (const auto& c : cases) {
        // Without a second argument parse() rounds halves away from zero.
        EXPECT_EQ(orNone(Amount::parse(c.text)), c.away) << c.text;
        EXPECT_EQ(orNone(Amount::parse(c.text, Rounding::HalfToEven)), c.even) << c.text;
    }
    // What the system shows reads back as the same amount.
    for (qint64 cents : {qint64(0), qint64(-7), qint64(123456789), kMax, kMin})
        EXPECT_EQ(orNone(Amount::parse(Amount::fromCents(cents).text())), cents);
}

TEST(Amount, CentsWithAFractionAndOtherPlaces)
{
    // The number counts cents here, not reais, so "12,5" is twelve and a half cents and becomes
    // 12. Only the given decimal mark is accepted: "12.5" is refused when the mark is a comma. The
    // greatest value with ",5" would round beyond the range.
    struct Case {
        const char* text;
        const char* point;
        qint64 even;
    } cases[] = {
        {"12345", ",", 12345},
        {" -0012 ", ",", -12},
        {"12,5", ",", 12},
        {"13,5", ",", 14},
        {"12,51", ",", 13},
        {"-12,5", ",", -12},
        {"12.5", ".", 12},
        {"12.5", ",", kNone},
        {"", ",", kNone},
        {"+", ",", kNone},
        {",5", ",", 0},
        {"1 2", ",", kNone},
        {"9223372036854775807,5", ",", kNone},
        {"-9223372036854775808", ",", kMin},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orNone(Amount::parseCents(c.text, c.point, Rounding::HalfToEven)), c.even) << c.text;
    EXPECT_EQ(orNone(Amount::parseCents("12,5", ",", Rounding::HalfAwayFromZero)), 13);

    // The decimals say how many places the units carry: 12345 with 3 is 12.345, or 1234.5 cents,
    // giving 1235 or 1234. With fewer than two places the value is scaled up, so 12 with 0 becomes
    // 1200.
    struct Units {
        qint64 units;
        int decimals;
        qint64 away, even;
    } units[] = {
        {12345678, 4, 123457, 123457}, {12345, 3, 1235, 1234}, {-12345, 3, -1235, -1234},
        {12355, 3, 1236, 1236},        {12, 0, 1200, 1200},    {-4, 1, -40, -40},
    };
    for (const auto& u : units) {
        EXPECT_EQ(Amount::fromUnits(u.units, u.decimals, Rounding::HalfAwayFromZero).cents(), u.away) << u.units;
        EXPECT_EQ(Amount::fromUnits(u.units, u.decimals, Rounding::HalfToEven).cents(), u.even) << u.units;
    }

    // 12.5 has an exact binary form, so this is a true half and the two modes must differ.
    EXPECT_EQ(orNone(Amount::fromCentsDouble(12.5, Rounding::HalfAwayFromZero)), 13);
    EXPECT_EQ(orNone(Amount::fromCentsDouble(12.5, Rounding::HalfToEven)), 12);
    EXPECT_EQ(orNone(Amount::fromCentsDouble(-12.5, Rounding::HalfAwayFromZero)), -13);
    // 1e19 lies above the greatest 64-bit value, about 9.22e18, and NaN has no value at all. Both
    // give no amount.
    EXPECT_EQ(orNone(Amount::fromCentsDouble(1e19, Rounding::HalfAwayFromZero)), kNone);
    EXPECT_EQ(orNone(Amount::fromCentsDouble(std::numeric_limits<double>::quiet_NaN(), Rounding::HalfToEven)), kNone);
}

TEST(Amount, Arithmetic)
{
    // A new Amount is zero, so the sum is 150 - 75 + 25 = 100.
    Amount sum;
    for (qint64 c : {150, -75, 25})
        sum += Amount::fromCents(c);
    EXPECT_EQ(sum, Amount::fromCents(100));
    EXPECT_EQ((-sum).text(), "-1,00");
    EXPECT_LT(Amount::fromCents(-1), Amount());
    EXPECT_DOUBLE_EQ(Amount::fromCents(-12345).reais(), -123.45);
}

// The issuer's sign, read from a text or from stored bytes alike, and the checked sum.
TEST(Amount, SignsAndSums)
{
    using core::Sign;
    // Wide and non-breaking spaces are trimmed as well, whether they come as characters or as
    // UTF-8 bytes. A stray byte beside the sign makes it Zero.
    struct Case {
        const char* text;
        Sign sign;
    } cases[] = {
        {"-", Sign::Minus}, {" - ", Sign::Minus}, {"\t+\r\n", Sign::Plus}, {"\u00a0-\u2003", Sign::Minus},
        {"", Sign::Zero},   {"   ", Sign::Zero},  {"--", Sign::Zero},      {"'-'", Sign::Zero},
        {"x", Sign::Zero},  {"- 1", Sign::Zero},  {"\xff-", Sign::Zero},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::SignOf(QString::fromUtf8(c.text)), c.sign) << c.text;
        EXPECT_EQ(core::SignOf(std::string_view(c.text)), c.sign) << c.text;
    }
    EXPECT_EQ(Amount::fromSigned(Sign::Minus, 150).cents(), -150);
    EXPECT_EQ(Amount::fromSigned(Sign::Plus, 150).cents(), 150);
    EXPECT_EQ(Amount::fromSigned(Sign::Zero, 150).cents(), 0);

    // The last sum that still fits, then one step beyond each end. plus() gives no value there.
    EXPECT_EQ(orNone(Amount::fromCents(kMax - 1).plus(Amount::fromCents(1))), kMax);
    EXPECT_EQ(orNone(Amount::fromCents(kMax).plus(Amount::fromCents(1))), kNone);
    EXPECT_EQ(orNone(Amount::fromCents(kMin).plus(Amount::fromCents(-1))), kNone);
}

// A rate with implied places: the product is exact, only the result is rounded.
TEST(Amount, TimesARate)
{
    // The result is cents times rate, divided by ten to the power of decimals: 125 x 500 / 1000 =
    // 62.5, so 63 or 62. The last case is 2^62 doubled, which is exactly one more than kMax.
    struct Case {
        qint64 cents, rate;
        int decimals;
        qint64 away, even;
    } cases[] = {
        {1000, 5125, 3, 5125, 5125}, // 10,00 x 5,125
        {125, 500, 3, 63, 62},       // a half: 62,5
        {-125, 500, 3, -63, -62},    // the sign keeps the magnitude's rounding
        {135, -500, 3, -68, -68},    // a negative rate
        {1, 4999, 4, 0, 0},          // below a half
        {1, 5001, 4, 1, 1},          // above a half
        {-1, 5, 1, -1, 0},           // -0,5: the even neighbour is zero
        {12345, 7, 0, 86415, 86415}, // no implied places
        {kMax, 1000, 3, kMax, kMax}, // the product needs more than 64 bits, the result fits
        {kMin, 10, 1, kMin, kMin},   // the least value itself
        {kMax, 2, 0, kNone, kNone},  // the result does not fit
        {kMin, -1, 0, kNone, kNone}, // nor its negation
        {4611686018427387904, 2, 0, kNone, kNone},
    };
    for (const auto& c : cases) {
        const Amount a = Amount::fromCents(c.cents);
        EXPECT_EQ(orNone(a.times(c.rate, c.decimals, Rounding::HalfAwayFromZero)), c.away) << c.cents << " " << c.rate;
        EXPECT_EQ(orNone(a.times(c.rate, c.decimals, Rounding::HalfToEven)), c.even) << c.cents << " " << c.rate;
    }
}

// Rounded half away from zero at the first dropped place, then cut: reading, units, products.
TEST(Amount, NextPlaceThenCut)
{
    // "0,0095" is first rounded to 0,010 and then cut to 1 cent; "0,0094" becomes 0,009 and is cut
    // to 0. Plain rounding to cents would give 1 for both.
    constexpr Rounding r = Rounding::NextPlaceThenCut;
    struct Text {
        const char* text;
        qint64 cents;
    } texts[] = {{"0,0149", 1}, {"0,0095", 1}, {"0,0094", 0}, {"-0,0199", -2}, {"0,019", 1}, {"1,5", 150}};
    for (const auto& t : texts)
        EXPECT_EQ(orNone(Amount::parse(t.text, r)), t.cents) << t.text;
    // 12.359 has a single place to drop, so it is cut to 12.35. The next value, -12.3595, first
    // becomes -12.360 and so ends at -1236.
    EXPECT_EQ(Amount::fromUnits(12359, 3, r).cents(), 1235);
    EXPECT_EQ(Amount::fromUnits(-123595, 4, r).cents(), -1236);
    EXPECT_EQ(core::RoundUnits(7, 0, r), 7);
    EXPECT_EQ(orNone(Amount::fromCentsDouble(-12.96, r)), -13);
    EXPECT_EQ(orNone(Amount::fromCentsDouble(12.94, r)), 12);
    // A rate in thousandths: 0,01 x 1,005 = 0,01005 -> 0,010 -> 0,01; 0,01 x 1,995 = 0,01995 -> 0,020.
    EXPECT_EQ(orNone(Amount::fromCents(1).times(1005, 3, r)), 1);
    EXPECT_EQ(orNone(Amount::fromCents(-1).times(1995, 3, r)), -2);
    EXPECT_EQ(orNone(Amount::fromCents(1).times(1949, 3, r)), 1);
    // The product needs more than 64 bits, hence __int128. Its dropped part is .193, which rounds
    // to .2 and is cut, so plain integer division gives the same cents.
    EXPECT_EQ(orNone(Amount::fromCents(kMax).times(999, 3, r)), qint64(__int128(kMax) * 999 / 1000));
}

// Tests replace the one clock; the system clock comes back after them.
TEST(Clock, ATestReplacesItOnce)
{
    // The last second of a leap day: one second more must change both the day and the month.
    const QDateTime at(QDate(2024, 2, 29), QTime(23, 59, 59));
    {
        test::FixedClock clock(at);
        EXPECT_EQ(Clock::now(), at);
        EXPECT_EQ(Clock::today(), QDate(2024, 2, 29));
        clock.set(at.addSecs(1));
        EXPECT_EQ(Clock::today(), QDate(2024, 3, 1));
    }
    // The block has ended, and the replaced clock with it. A minute's margin either way is ample,
    // as the replaced time lies far from the present.
    EXPECT_LT(std::abs(Clock::now().secsTo(QDateTime::currentDateTime())), 60);
}

} // namespace
