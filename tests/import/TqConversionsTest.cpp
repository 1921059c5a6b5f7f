#include "import/TqConversions.h"

#include <gtest/gtest.h>

using namespace qor::import::tq;

TEST(TqConversions, Numbers)
{
    struct Case {
        const char* field;
        qint64 value;
    } cases[] = {
        {"000123", 123},
        {"      ", 0},
        {"", 0},
        {"12 34 ", 1234},         // blanks anywhere are skipped
        {"12AB", 12},             // reading stops at the first non-digit
        {"AB12", 0},              // no leading number
        {"-000000001234", -1234}, // a leading sign
        {" + 5", 5},
        {"5-3", 5},    // a sign after the digits ends the number
        {"12.50", 12}, // whole numbers only
        {"999999999999999", 999999999999999LL},
        {"000000000000000000000042", 42}, // leading zeros never overflow
    };
    for (const auto& c : cases)
        EXPECT_EQ(numero(c.field), c.value) << std::string(c.field);

    EXPECT_EQ(numeroTexto("0001234"), "1234");
    EXPECT_EQ(numeroTexto("          "), "0");
    EXPECT_THROW(numero("1234567890123456789"), FieldError);
}

TEST(TqConversions, Dates)
{
    struct Case {
        const char* field;
        const char* iso; // nullptr: no date; "!": fails
    } cases[] = {
        {"000000", nullptr},
        {"251231", "2025-12-31 00:00:00"},
        {"000101", "2000-01-01 00:00:00"},
        {"990615", "2099-06-15 00:00:00"}, // two-digit years are 20YY
        {"240229", "2024-02-29 00:00:00"},
        {"250229", "!"}, // no rolling over into March
        {"251301", "!"},
        {"250100", "!"},
        {"250431", "!"},
        {"      ", "!"},
        {"25 101", "!"},
        {"2501AB", "!"},
        {"25010", "!"},
        {"250000", "!"}, // only the whole "000000" means no date
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.field);
        if (c.iso && std::string(c.iso) == "!") {
            EXPECT_THROW(data(c.field), FieldError) << name;
        } else if (!c.iso) {
            EXPECT_TRUE(data(c.field).isNull()) << name;
        } else {
            EXPECT_EQ(data(c.field), QString::fromLatin1(c.iso)) << name;
            char iso[19];
            ASSERT_TRUE(dataIso(c.field, iso)) << name; // the writer's form of the same date
            EXPECT_EQ(std::string(iso, sizeof iso), c.iso);
        }
    }
}

TEST(TqConversions, ClientAccount)
{
    EXPECT_EQ(contaCliente("376612345678901"), 234567); // characters 6 to 11
    EXPECT_EQ(contaCliente("376610000789012"), 78);
    EXPECT_EQ(contaCliente("3766 00042 8901"), 42);
    EXPECT_THROW(contaCliente("37661A3456789 1"), FieldError);
    EXPECT_THROW(contaCliente("37661 23 456789"), FieldError);
    EXPECT_THROW(contaCliente("37661      8901"), FieldError);
    EXPECT_THROW(contaCliente("37661"), FieldError);
}

TEST(TqConversions, ConvertedBalance)
{
    struct Case {
        const char* rate;
        const char* sign;
        const char* amount;
        const char* expectedSign;
        qint64 cents;
    } cases[] = {
        // 2,345 x 1.234,56 = 2.895,0432 -> 2.895,043 -> 2.895,04
        {"00002345", "+", "0000000123456", "+", 289504},
        {"00002345", "-", "0000000123456", "-", 289504},
        {"00002345", " ", "0000000123456", "+", 0}, // a blank sign counts as zero
        {"00002345", "X", "0000000123456", "+", 0},
        {"00000000", "+", "0000000123456", "+", 0},
        {"00001000", "+", "0000000000001", "+", 1},                    // 1,000 x 0,01 = 0,01
        {"00000001", "+", "0000000000050", "+", 0},                    // 0,001 x 0,50 = 0,0005 -> 0,001 -> 0,00
        {"00001005", "+", "0000000000001", "+", 1},                    // 0,01005 -> 0,010 -> 0,01 (cut, not rounded)
        {"00001999", "+", "0000000000001", "+", 2},                    // 0,01999 -> 0,020 -> 0,02
        {"00004999", "+", "0000000000100", "+", 499},                  // 4,999 x 1,00 = 4,999 -> 4,99
        {"00000004", "-", "0000000000100", "-", 0},                    // -0,004: the sign survives the cut
        {"99999999", "+", "9999999999999", "+", 999999989999900000LL}, // no overflow
    };
    for (const auto& c : cases) {
        SaldoConvertido r = saldoConvertido(c.rate, c.sign, c.amount);
        const std::string name = std::string(c.rate) + " " + c.sign + c.amount;
        EXPECT_EQ(r.sinal, QString::fromLatin1(c.expectedSign)) << name;
        EXPECT_EQ(r.centavos, c.cents) << name;
    }
    // Beyond 64 bits of cents: refused, never wrapped round.
    EXPECT_THROW(saldoConvertido("999999999999999999", "+", "999999999999999999"), FieldError);
}
