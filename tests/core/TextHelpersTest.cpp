/*
 * Checks the date, amount and SQL text helpers of core against fixed tables, and the boxes that
 * MostraErro shows. The fixture switches both the C library locale and Qt's default before a
 * helper case and resets them after it, so a helper that leans on either would give a different
 * text in one of the two runs. Tables are walked with EXPECT checks, so one wrong row does not
 * hide the rows after it. The message cases take no locale parameter and read the boxes back in
 * call order from ui::testing::shown().
 */
#include "core/TextHelpers.h"
#include "platform/db/Database.h"
#include "platform/ui/Ui.h"
#include "tests/support/TestSupport.h"

#include <QLocale>
#include <clocale>

using namespace qor;

namespace {

// Every helper case runs with the process locale set to C and to Brazilian Portuguese; the
// results must not change.
class HelpersUnderLocale : public test::UiTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Only the parameter "C" is told apart; another value would run as Brazilian Portuguese. The
    // default locale has to be saved before either branch replaces it, or TearDown would restore
    // the test's own setting.
    void SetUp() override
    {
        test::UiTest::SetUp();
        savedDefault_ = QLocale();
        const QString name = GetParam();
        if (name == "C") {
            std::setlocale(LC_ALL, "C");
            QLocale::setDefault(QLocale::c());
        } else {
            // The C library may lack the locale; Qt carries its own data.
            std::setlocale(LC_ALL, "pt_BR.UTF-8");
            QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        }
    }
    void TearDown() override
    {
        // The C library locale goes to a fixed "C", not to the value it had before SetUp, which is
        // not saved. Both settings are process-wide and would otherwise leak into later tests.
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(savedDefault_);
        test::UiTest::TearDown();
    }

private:
    QLocale savedDefault_;
};

} // namespace

// A pattern is matched as a whole name, not read letter by letter: "dd/mm/aa" still gives the
// four-digit year, and an unlisted or upper-case name gives the empty text instead of an error.
TEST_P(HelpersUnderLocale, FormataDataPatterns)
{
    // Day 31 cannot pass for a month, so a swapped order shows. Month 12 and minute 05 tell the
    // two meanings of "mm" apart, and hour 23 needs a 24-hour clock.
    const QString when = "31/12/2024 23:05:09";
    struct Case {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"ddmmaaaa", "31122024"},
        {"dd/mm/aa", "31/12/2024"},
        {"d/mm/aa", "31/12/2024"},
        {"dd/m/aa", "31/12/2024"},
        {"d/m/aaaa", "31/12/2024"},
        {"d/mm/aaaa", "31/12/2024"},
        {"dd/m/aaaa", "31/12/2024"},
        {"dd/mm/aaaa", "31/12/2024"},
        {"mm/dd/aa", "12/31/2024"},
        {"mm/d/aa", "12/31/2024"},
        {"m/dd/aa", "12/31/2024"},
        {"m/d/aaaa", "12/31/2024"},
        {"mm/d/aaaa", "12/31/2024"},
        {"m/dd/aaaa", "12/31/2024"},
        {"mm/dd/aaaa", "12/31/2024"},
        {"aaaa-mm-dd", "2024-12-31"},
        {"dd/mm/aaaa hh:mm:ss", "31/12/2024 23:05:09"},
        {"ddmmaaaahhmmss", "31122024230509"},
        {"dd-mm-aaaa hh:mm:ss", "31-12-2024 23:05:09"},
        // Not names of the table.
        {"d/m/aa", ""},
        {"m/d/aa", ""},
        {"DD/MM/AAAA", ""},
        {"dd/mm/yyyy", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::FormataData(when, c.pattern), c.expected) << c.pattern;
}

// The 14-digit pattern exposes each part of the parsed date. "5/3/24" becomes day 05, month 03,
// year 2000 + 24 and time 000000; a leading four-digit group is read as the year.
TEST_P(HelpersUnderLocale, FormataDataReadsDayFirstAndIsoTexts)
{
    struct Case {
        QVariant date;
        const char* expected; // "ddmmaaaahhmmss"
    } cases[] = {
        {"05/03/2024", "05032024000000"}, // day before month; no time is midnight
        {"5/3/2024", "05032024000000"},   // single digits are padded
        {"5/3/24", "05032024000000"},     // two-digit years are 20YY
        {"05/03/99", "05032099000000"},   // ... every two-digit year
        {"05-03-2024 7:08", "05032024070800"},
        {"2024-03-05 10:00:00", "05032024100000"}, // ISO text as the databases store it
        {"2024-03-05T10:00:00", "05032024100000"},
        {" 29/02/2024 ", "29022024000000"},
        {QDate(2024, 3, 5), "05032024000000"},
        {QDateTime(QDate(2024, 3, 5), QTime(1, 2, 3)), "05032024010203"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::FormataData(c.date, "ddmmaaaahhmmss"), c.expected) << c.date.toString().toStdString();
    EXPECT_EQ(core::MesDaData("05/03/2024"), "03");
    EXPECT_EQ(core::MesDaData(QDate(2024, 11, 30)), "11");
}

// "nenhum" is none of the patterns tabled above, which alone would give the empty text, so the
// throw shows that a bad date wins over an unknown pattern. "05/13/2024" is not reread with the
// month first.
TEST_P(HelpersUnderLocale, NotADateIsAConversionErrorWhateverThePattern)
{
    for (const char* bad : {"", "   ", "abc", "31/02/2024", "32/01/2024", "05/13/2024", "05/03/2024 24:00:00", "05/03",
                            "2024-02-30", "05/03/202"}) {
        EXPECT_THROW(core::FormataData(bad, "dd/mm/aaaa"), ConversionError) << bad;
        EXPECT_THROW(core::FormataData(bad, "nenhum"), ConversionError) << bad;
        EXPECT_THROW(core::MesDaData(bad), ConversionError) << bad;
    }
    EXPECT_THROW(core::FormataData(QVariant(), "dd/mm/aaaa"), ConversionError);
}

// The amount counts the last decimal place: 123456 is divided by 100 for two decimals (1.234,56)
// and by 1000 for three (123,456). The sign is trimmed, and without a plus or minus the result is
// zero whatever the amount. A result of zero carries no minus.
TEST_P(HelpersUnderLocale, FormatValor)
{
    struct Case {
        const char* sign;
        double amount;
        int decimals;
        const char* expected;
    } cases[] = {
        {"-", 123456, 2, "-1.234,56"},
        {"+", 5, 2, "0,05"},
        {"+", 123456, 3, "123,456"},
        {" - ", 123456, 2, "-1.234,56"},
        {"", 123456, 2, "0,00"},
        {" ", 999, 2, "0,00"},
        {"x", 999, 2, "0,00"},
        {"+", 0, 2, "0,00"},
        {"-", 0, 2, "0,00"},
        {"+", 100000000, 2, "1.000.000,00"},
        {"+", 100000000, 0, "1.000.000,00"}, // any number but 3 means two decimals
        {"+", 1000, 3, "1,000"},
        {"-", 12.5, 2, "-0,13"}, // half a cent rounds away from zero
        {"+", 0.4, 2, "0,00"},
        {"+", 123456789012345.0, 2, "1.234.567.890.123,45"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::FormatValor(c.sign, c.amount, c.decimals), c.expected) << c.sign << " " << c.amount;
}

// AjustaTexto looks at the last character as given: a separator is dropped and nothing else
// changes, otherwise the blanks are trimmed. The two never happen together.
TEST_P(HelpersUnderLocale, AjustaTextoSqlTextoSqlData)
{
    struct Adj {
        const char* in;
        const char* out;
    } adj[] = {
        {"C:\\", "C:"},
        {"  C:\\Dados  ", "C:\\Dados"},
        {"C:\\Dados\\ ", "C:\\Dados\\"}, // a blank after the backslash: trimmed, the backslash stays
        {"/home/ana/dados/", "/home/ana/dados"},
        {" /srv/x/", " /srv/x"}, // dropped separator, nothing trimmed
        {"", ""},
    };
    for (const auto& c : adj)
        EXPECT_EQ(core::AjustaTexto(c.in), c.out) << c.in;

    // Null and empty text both give the empty text, and an apostrophe becomes a blank instead of
    // being doubled. Numbers get a decimal comma but no grouping, under both locales.
    EXPECT_EQ(core::SqlTexto(QVariant()), "");
    EXPECT_EQ(core::SqlTexto(QString("")), "");
    EXPECT_EQ(core::SqlTexto(QString("D'Avila")), "D Avila");
    EXPECT_EQ(core::SqlTexto(1.5), "1,5");
    EXPECT_EQ(core::SqlTexto(qint64(4321098765432100LL)), "4321098765432100");
    EXPECT_EQ(core::SqlTexto(QDate(2024, 3, 5)), "05/03/2024");

    // SqlData is stricter than FormataData: single digits, ISO order, dashes and a time without
    // seconds are refused here.
    EXPECT_EQ(core::SqlData("05/03/2024"), "2024-03-05 00:00:00");
    EXPECT_EQ(core::SqlData("05/03/2024 10:00:00"), "2024-03-05 10:00:00");
    EXPECT_EQ(core::SqlData("05/03/24"), "2024-03-05 00:00:00");
    for (const char* bad :
         {"05/03/", "5/3/2024", "31/02/2024", "2024-03-05", "05/03/2024 10:00", "05/03/2024x", "05-03-2024", ""})
        EXPECT_THROW(core::SqlData(bad), ConversionError) << bad;
}

INSTANTIATE_TEST_SUITE_P(Locales, HelpersUnderLocale, ::testing::Values("C", "pt_BR"));

using HelperMessages = test::UiTest;

TEST_F(HelperMessages, MostraErroShowsNumberAndDescription)
{
    core::MostraErro(3021);
    core::MostraErro(14);
    core::MostraErro(31999);
    const auto& shown = ui::testing::shown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].title, "Erro !");
    EXPECT_EQ(shown[0].style, ui::OKOnly);
    EXPECT_EQ(shown[0].text, "3021 : Nenhum registro atual.");
    EXPECT_EQ(shown[1].text, "14 : Não foi possível abrir o arquivo do banco de dados.");
    EXPECT_EQ(shown[2].text, "31999 : Erro definido pelo aplicativo ou pelo objeto.");
}

// A ConversionError is shown as number 13 with the fixed description, so its own text "Data
// inválida" does not appear. An engine error has its code at the end.
TEST_F(HelperMessages, ThirteenIsAValueThatDoesNotConvertAndEngineCodesAreNamedSo)
{
    EXPECT_EQ(core::DescricaoErro(13), "Tipos incompatíveis.");
    core::MostraErro(ConversionError("Data inválida"));
    db::Database d = db::Database::open(":memory:", db::Key(), db::Mode::Create);
    try {
        d.exec("SELECT * FROM nenhuma");
    } catch (const db::Error& e) {
        core::MostraErro(e);
    }
    const auto& shown = ui::testing::shown();
    // Also fails if exec did not throw, since only the first box would then exist.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].text, "13 : Tipos incompatíveis.");
    EXPECT_EQ(shown[1].text, "Erro de SQL ou banco de dados ausente. Detalhe: no such table: nenhuma (SQLite 1)");
    EXPECT_EQ(shown[1].title, "Erro !");
}
