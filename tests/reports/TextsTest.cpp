/*
 * Checks how ticked filter items become text for queries, how amounts are written with Brazilian
 * separators, and how a file name decides the report mode. The list tests build their items by
 * hand as text, number, code and ticked flag, then pass one list through several functions and
 * compare the forms. The tests share no state, so each can run alone.
 */
#include "core/Amount.h"
#include "reports/Amounts.h"
#include "reports/Mode.h"
#include "reports/SelectionTexts.h"

#include <gtest/gtest.h>

using namespace qor::reports;

TEST(SelectionTexts, FormsOfTheTickedItems)
{
    const FilterItems items = {{"101 - Vendas", 101, {}, true},
                               {"150 - Frota", 150, {}, false},
                               {"205 - Compras", 205, {}, true},
                               {"CC 12 - Adm", 0, {}, true},
                               {"D'Ávila", 7, {}, true}};
    EXPECT_EQ(Selected(items), 4);
    EXPECT_EQ(StrSelected(items), "101,205,0,7");
    EXPECT_EQ(StrSelected2(items), "150");
    // Each text stands in single quotes with an inner quote doubled, as an SQL literal needs:
    // D'Ávila becomes 'D''Ávila'.
    EXPECT_EQ(SelectedTextObject(items), "'101 - Vendas','205 - Compras','CC 12 - Adm','D''Ávila'");
    EXPECT_EQ(SelectedTextObject2(items), "'101','205','0','7'");
    // Codes: before the first "-"; an item without one gives its whole text.
    EXPECT_EQ(SelectedTextObject3(items), "'101','205','CC 12','D''Ávila'");
    EXPECT_EQ(SelectedData(items), (QVariantList{101, 205, 0, 7}));
    EXPECT_EQ(UnselectedData(items), (QVariantList{150}));
}

TEST(SelectionTexts, CodesCarriedByTheItems)
{
    // Cost centres keep their code: leading zeros, dashes and long LW codes filter as they are.
    const FilterItems items = {{"0012 - Vendas", 12, "0012", true},
                               {"A-10 - Compras", 0, "A-10", true},
                               {"1234567890123456789 - Conta", 0, "1234567890123456789", true},
                               {"4010-4010", 0, {}, true},
                               {"", 0, {}, true}};
    // A code carried by the item wins over its text, so A-10 is not cut to A. Without one the text
    // before the dash counts: 4010-4010 gives 4010, and an empty text an empty code.
    EXPECT_EQ(SelectedCodes(items), (QStringList{"0012", "A-10", "1234567890123456789", "4010", ""}));
    EXPECT_EQ(SelectedTextObject3(items), "'0012','A-10','1234567890123456789','4010',''");
}

TEST(SelectionTexts, EmptyAndFullLists)
{
    const FilterItems none;
    EXPECT_EQ(Selected(none), 0);
    for (const QString& t : {StrSelected(none), StrSelected2(none), SelectedTextObject(none), SelectedTextObject2(none),
                             SelectedTextObject3(none)})
        EXPECT_EQ(t, "");
    const FilterItems one = {{"x", 7, {}, true}};
    EXPECT_EQ(StrSelected(one), "7");
    EXPECT_EQ(SelectedTextObject2(one), "'7'");
    EXPECT_EQ(StrSelected2(one), "");
}

TEST(Amounts, TextForms)
{
    struct Case {
        qint64 cents;
        const char *grouped, *plain;
    };
    // The grouped form keeps two decimals and dots the thousands; the plain one drops trailing
    // zeros, so 1250 cents give 12,50 and 12,5.
    const Case cases[] = {{-123456, "-1.234,56", "-1234,56"},
                          {-123450, "-1.234,50", "-1234,5"},
                          {1250, "12,50", "12,5"},
                          {0, "0,00", "0"},
                          {5, "0,05", "0,05"},
                          {100000000, "1.000.000,00", "1000000"}};
    for (const Case& c : cases) {
        EXPECT_EQ(qor::core::Amount::fromCents(c.cents).text(), c.grouped);
        EXPECT_EQ(qor::core::PlainUnits(c.cents, 2), c.plain);
    }
    EXPECT_EQ(qor::core::PlainUnits(3125, 3), "3,125");
    EXPECT_EQ(qor::core::PlainUnits(3000, 3), "3");
    EXPECT_EQ(Grouped(3125), "3.125");
    EXPECT_EQ(Grouped(0), "");
    EXPECT_EQ(RateText(1234), "12,34%");
    // Spaces around the sign do not matter, but a text with neither plus nor minus gives a zero
    // amount, not a positive one.
    EXPECT_EQ(qor::core::Amount::fromSigned(" - ", 12345).cents(), -12345);
    EXPECT_EQ(qor::core::Amount::fromSigned("+", 12345).cents(), 12345);
    EXPECT_EQ(qor::core::Amount::fromSigned(" ", 12345).cents(), 0);
    EXPECT_EQ(qor::core::Amount::fromSigned("x", 12345).cents(), 0);
}

TEST(Modes, FromTheFileName)
{
    EXPECT_EQ(ModeOf("Vemla001_20240310_20240315101010_TF.DAT"), Mode::Statement);
    EXPECT_EQ(ModeOf("Vemla002_20240310_20240315101010_D_LW.DAT"), Mode::LwStatement);
    EXPECT_EQ(ModeOf("VemlaIndex,CONTA,3,2024,LW4410 - Real"), Mode::SummaryGroup);
    EXPECT_TRUE(IsLwQueryFile("Vemla002_D_LW.DAT"));
    // LW inside the name is not enough: here no underscore sets it apart.
    EXPECT_FALSE(IsLwQueryFile("VemlaLW.DAT"));
}
