/*
 * Checks how text::ReadDecimalText splits a number under both Points settings, with one table row
 * per input and one expected result per setting. parts turns each result into a string, so a
 * refusal and a split compare alike.
 */
#include "platform/text/DecimalText.h"

#include <QString>
#include <gtest/gtest.h>

using namespace qor;
using text::Points;

namespace {

// "-whole|fraction" of what was read, "none" when nothing.
std::string parts(const char* in, Points points)
{
    const QString s = QString::fromUtf8(in);
    const auto t = text::ReadDecimalText(s, points);
    if (!t)
        return "none";
    // Points stay in the whole part as typed. The bar keeps an empty half visible: "5," gives "5|"
    // and ",5" gives "|5".
    return ((t->negative ? "-" : "") + t->whole.toString() + "|" + t->fraction.toString()).toStdString();
}

} // namespace

// Both readings side by side: they differ only in what a point means.
TEST(DecimalText, PointsAsThousandsOrAsDecimal)
{
    // A comma starts the fraction in both readings. Thousands accepts uneven groups, so "1.23,4"
    // gives "1.23|4", which the other reading refuses.
    struct Case {
        const char* text;
        const char* thousands;
        const char* orDecimal;
    } cases[] = {
        {"1.234,56", "1.234|56", "1.234|56"},
        {" -9,5 ", "-9|5", "-9|5"},
        {"+1500", "1500|", "1500|"},
        {",5", "|5", "|5"},
        {"5,", "5|", "5|"},
        {"1.5", "1.5|", "1|5"},
        {"1234.5", "1234.5|", "1234|5"},
        {"0.125", "0.125|", "0|125"},
        {"12.345.678", "12.345.678|", "12.345.678|"},
        {"012.345", "012.345|", "012|345"},
        {".5", ".5|", "|5"},
        {"1.23,4", "1.23|4", "none"},
        {"1.2.3", "1.2.3|", "none"},
        {"1,234.5", "none", "none"},
        {"1,2,3", "none", "none"},
        {"", "none", "none"},
        {"-", "none", "none"},
        {",", "none", "none"},
        {".", "none", "none"},
        {"- 5", "none", "none"},
        {"1 500", "none", "none"},
        {"+-5", "none", "none"},
        {"5e2", "none", "none"},
        {"\u0661", "none", "none"}, // a digit, but not an ASCII one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parts(c.text, Points::Thousands), c.thousands) << c.text;
        EXPECT_EQ(parts(c.text, Points::ThousandsOrDecimal), c.orDecimal) << c.text;
    }
}
