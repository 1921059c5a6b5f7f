/*
 * Checks the text-building helpers of the delimited export against tables of inputs and expected
 * strings: amounts and rates, dates, cleaned and quoted fields, file names and the three output
 * variants. Several helpers append to a buffer that already holds text, which must survive. One
 * test runs the byte-based helpers and their QString counterparts on the same input and demands
 * equal results, down to the file written.
 */
#include "export/AssistantValues.h"
#include "export/DelimitedExport.h"
#include "export/TextExportFile.h"
#include "tests/export/AssistantFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <utility>

using namespace qor;
using namespace qor::exporting;

TEST(AssistantValuesTest, PlainAmountsAndRates)
{
    struct Case {
        qint64 units;
        int decimals; // 2: an amount in cents, 3: a rate in thousandths
        char mark;
        const char* text;
    };
    // Trailing zeros go, and the mark with them when no fraction is left: 12340 cents give 123,4
    // and 12300 give 123. Thousands are not grouped, and -5 thousandths keep the sign before a
    // zero whole part.
    const Case cases[] = {
        {12300, 2, ',', "123"},     {12340, 2, ',', "123,4"},
        {5, 2, ',', "0,05"},        {12345, 2, '.', "123.45"},
        {0, 2, ',', "0"},           {-15050, 2, ',', "-150,5"},
        {-15050, 2, '.', "-150.5"}, {123456789, 2, ',', "1234567,89"},
        {2845, 3, ',', "2,845"},    {2800, 3, '.', "2.8"},
        {3000, 3, ',', "3"},        {-5, 3, ',', "-0,005"},
    };
    for (const Case& c : cases) {
        std::string out = "x;";
        if (c.decimals == 2)
            AppendPlainAmount(out, core::Amount::fromCents(c.units), c.mark);
        else
            AppendPlainRate(out, c.units, c.mark);
        EXPECT_EQ(out, std::string("x;") + c.text) << c.units;
    }
}

TEST(AssistantValuesTest, BrazilianAmountsRoundHalfAwayFromZero)
{
    struct Case {
        qint64 tenThousandths;
        QString text;
    };
    // Two decimals are kept and thousands grouped. Units are ten-thousandths, so 49 is 0,0049 and
    // rounds to 0,00, while 50 is exactly half a cent and rounds to 0,01, or -0,01 when negative.
    const Case cases[] = {
        {28450, "2,85"}, // a rate of 2,845 (a double prints 2,84)
        {-28450, "-2,85"},
        {12345600, "1.234,56"},
        {1123775, "112,38"},
        {12234875, "1.223,49"},
        {0, "0,00"},
        {49, "0,00"},
        {50, "0,01"},
        {-50, "-0,01"},
        {1000000000000, "100.000.000,00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrazilianAmount(StatementAmount::fromUnits(c.tenThousandths)), c.text) << c.tenThousandths;
    // Cents widen exactly; a product with a rate rounds back to ten-thousandths, half away from zero.
    EXPECT_EQ(StatementAmount::of(core::Amount::fromCents(-123)).units(), -12300);
    // times(5, 1) multiplies by 5 with one decimal place, that is by 0,5: 12345 * 5 / 10 = 6172,5.
    EXPECT_EQ(StatementAmount::fromUnits(12345).times(5, 1).units(), 6173);   // 6172,5
    EXPECT_EQ(StatementAmount::fromUnits(-12345).times(5, 1).units(), -6173); // -6172,5
    // A product outside the 64-bit range yields 0 instead of a wrapped number.
    EXPECT_EQ(StatementAmount::fromUnits(std::numeric_limits<qint64>::max()).times(2, 0).units(), 0);
}

TEST(AssistantValuesTest, DatesDescriptionsAndQuoting)
{
    EXPECT_EQ(ShortDate("2024-03-01 00:00:00"), "01/03/2024");
    EXPECT_EQ(ShortDate("2024-03-01"), "01/03/2024");
    EXPECT_EQ(ShortDate("1900-01-01 00:00:00", true), "01/01/00");
    EXPECT_EQ(ShortDate("ontem"), "ontem");
    EXPECT_EQ(ShortDate(""), "");

    // Semicolons are removed and commas become dots; other bytes stay, even ones that are not
    // valid UTF-8. Both characters are ASCII and cannot occur inside a multi-byte sequence, so
    // working on bytes splits no character.
    for (const auto& [stored, cleaned] : {std::pair<const char*, const char*>{"Hotel; Rio, RJ", "Hotel Rio. RJ"},
                                          {"PAG;TO 1,5", "PAGTO 1.5"},
                                          {"\u00c7A;F\u00c9, \U0001F600", "\u00c7AF\u00c9. \U0001F600"},
                                          {"\xc3;\xff,x", "\xc3\xff.x"}}) {
        std::string out;
        AppendCleanDescription(out, stored);
        EXPECT_EQ(out, cleaned) << stored;
    }

    struct Case {
        QString value;
        QChar separator;
        QString written;
    };
    // A field is quoted when it holds the separator in use, a quote, CR or LF, and inner quotes
    // are doubled. The same name is quoted for ',' and left bare for ';'.
    const Case cases[] = {
        {"SILVA, ANA", ',', "\"SILVA, ANA\""},
        {"SILVA, ANA", ';', "SILVA, ANA"},
        {"A;B", ';', "\"A;B\""},
        {"HOTEL \"NY\"", ';', "\"HOTEL \"\"NY\"\"\""},
        {"linha\nnova", ';', "\"linha\nnova\""},
        {"cr\rx", ',', "\"cr\rx\""},
        {"", ';', ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteField(c.value, c.separator), c.written) << c.value.toStdString();
}

// The lines written row by row are built as UTF-8 bytes: whatever the stored text (accents, blanks
// outside ASCII, characters outside the code page, bytes that are no UTF-8), they must come out as
// the text forms make them.
TEST(AssistantValuesTest, ByteFormsAgreeWithTextForms)
{
    // The odd entries aim at places where bytes and characters part ways: a non-ASCII digit,
    // no-break and em spaces around the hyphen for trimming, a character taking two UTF-16 units,
    // and stray bytes that decoding turns into U+FFFD.
    const std::string texts[] = {"2024-03-01 00:00:00",
                                 "2024-03-01T10:00",
                                 "2024-0a-01 00:00:00",
                                 "\u0662024-03-01",
                                 " - ",
                                 "\u00a0-\u2003",
                                 "JOS\u00c9 DA CONCEI\u00c7\u00c3O",
                                 "\U0001F600 CAF\u00c9; BAR, SP",
                                 "\xc3;\xff,x",
                                 "HOTEL \"NY\"; A",
                                 "x\r\ny",
                                 "\u20acuro",
                                 ""};
    for (const std::string& t : texts) {
        const QString q = QString::fromUtf8(t.data(), qsizetype(t.size()));
        const auto text = [](const std::string& bytes) {
            return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        };
        std::string out = "x;";
        AppendShortDate(out, t, true);
        EXPECT_EQ(text(out), "x;" + ShortDate(q, true)) << t;
        for (const char separator : {';', ','}) {
            out = "a;";
            // Called on an empty field first, then on the filled one. The separator in "a;" lies
            // before position 2 and must not lead to quoting.
            QuoteFieldFrom(out, 2, separator);
            out.append(t);
            QuoteFieldFrom(out, 2, separator);
            EXPECT_EQ(text(out), "a;" + QuoteField(q, QLatin1Char(separator))) << t;
        }
        EXPECT_EQ(TrimmedIs(t, "-"), q.trimmed() == QLatin1String("-")) << t;
        out.clear();
        // The width counts UTF-16 units as QString does: the emoji entry fills two of the five,
        // leaving room for a space and "CA".
        AppendLeft(out, t, 5);
        EXPECT_EQ(text(out), q.left(5).leftJustified(5, QLatin1Char(' '))) << t;
        out.clear();
        AppendRight(out, t, 30);
        EXPECT_EQ(text(out), q.rightJustified(30, QLatin1Char(' '))) << t;

        // The same bytes in the file, whichever way the line was given.
        QTemporaryDir dir;
        TextExportFile a, b;
        ASSERT_TRUE(a.open(dir.filePath("a.txt")) && a.utf8Line(t) && a.commit());
        ASSERT_TRUE(b.open(dir.filePath("b.txt")) && b.line(q) && b.commit());
        QFile fa(dir.filePath("a.txt")), fb(dir.filePath("b.txt"));
        ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
        EXPECT_EQ(fa.readAll(), fb.readAll()) << t;
    }
}

TEST(AssistantValuesTest, FileNames)
{
    struct Case {
        QString rowText;
        QString pieces;
    };
    // Year, month and day pieces are taken by position. "03/2024" shows the rule without a full
    // date: position 7 gives "4", 4-5 give "20", 1-2 give "03".
    const Case cases[] = {
        {"25/10/05", "051025"},   // TF rows: a two-digit year
        {"25/10/2005", "051025"}, // TQ and LW rows: the year's last two digits
        {"10/03/2024", "240310"}, {"", ""},
        {"03/2024", "42003"}, // any other text: the character positions as they fall
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowTextPieces(c.rowText), c.pieces) << c.rowText.toStdString();
    // Every position of a long text, in the order of the pieces.
    QString longText;
    for (int i = 1; i <= 50; ++i)
        longText += QChar(u'A' + (i % 26));
    // The pairs are 1-based inclusive positions, so mid() starts at a - 1; an eight-character date
    // reaches just the last three.
    QString expected;
    for (auto [a, b] :
         {std::pair{23, 25}, {29, 30}, {32, 33}, {35, 38}, {42, 43}, {45, 46}, {48, 49}, {7, 8}, {4, 5}, {1, 2}})
        expected += longText.mid(a - 1, b - a + 1);
    EXPECT_EQ(RowTextPieces(longText), expected);

    EXPECT_EQ(DelimitedFileName(ReportType::Summary, "25/10/05", DelimitedVariant::SpreadsheetPortuguese),
              "VemlaSumario051025.CSV");
    EXPECT_EQ(DelimitedFileName(ReportType::Summary, "25/10/05", DelimitedVariant::Text), "VemlaSumario051025.TXT");
    EXPECT_EQ(DelimitedFileName(ReportType::CardHolders, "10/03/2024", DelimitedVariant::SpreadsheetEnglish),
              "VemlaCartaoCancel240310.CSV");
    EXPECT_EQ(DelimitedFileName(ReportType::Statement, "", DelimitedVariant::Text), "VemlaExtrato.TXT");
    EXPECT_EQ(DelimitedFileName(ReportType::DetailedExpenses, "10/03/2024", DelimitedVariant::Text),
              "VemlaDesp240310.TXT");

    struct Card {
        QString holder, card;
        int counter;
        QString name;
    };
    // The name joins the cleaned holder, the card's last five digits and the counter padded to
    // three: 376655555512345 with counter 1 ends in 12345001. A counter of 1000 is not cut, and an
    // empty holder and card leave the counter alone.
    const Card cards[] = {
        {"ANA", "376655555512345", 1, "ANA12345001.TXT"},
        {"  JO/ÃO; ŁUK ", " 376698765432109", 2, "JOÃO32109002.TXT"},
        {"A\\B\tC", "12", 1000, "ABC121000.TXT"},
        {"", "", 5, "005.TXT"},
    };
    for (const Card& c : cards)
        EXPECT_EQ(CardFileName(c.holder, c.card, c.counter), c.name) << c.holder.toStdString();
}

TEST(AssistantValuesTest, Variants)
{
    EXPECT_EQ(VariantOf(false, true), DelimitedVariant::Text); // a language left from earlier is not read
    EXPECT_EQ(VariantOf(true, false), DelimitedVariant::SpreadsheetPortuguese);
    EXPECT_EQ(VariantOf(true, true), DelimitedVariant::SpreadsheetEnglish);
    EXPECT_EQ(Extension(DelimitedVariant::Text), ".TXT");
    // Separator and decimal mark change together: semicolon with comma for Text, comma with dot
    // for the English spreadsheet, so an amount's mark does not collide with the separator.
    EXPECT_EQ(Separator(DelimitedVariant::Text), ';');
    EXPECT_EQ(DecimalMark(DelimitedVariant::Text), ',');
    EXPECT_EQ(Extension(DelimitedVariant::SpreadsheetPortuguese), ".CSV");
    EXPECT_EQ(Separator(DelimitedVariant::SpreadsheetPortuguese), ';');
    EXPECT_EQ(Separator(DelimitedVariant::SpreadsheetEnglish), ',');
    EXPECT_EQ(DecimalMark(DelimitedVariant::SpreadsheetEnglish), '.');
}
