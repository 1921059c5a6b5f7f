// One value laid out as a piece of the fixed-width line and a workbook cell; the conditional
// substitutions applied to it.
#include "export/FieldFormat.h"
#include "export/ExportFailure.h"
#include "export/Substitution.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

using namespace qor::exporting;
using qor::Failure;

namespace {

// Checks how single values become export text, comparing results with tables of expected strings.
// Most tests fill a FieldInput by hand, pass it through FormatFieldValue and compare both halves
// of the FieldOutput, since the piece for the line and the cell for the workbook can differ.
// AppendFieldPiece, the route that writes straight into a line, is then held to the same results
// over a large product of inputs. Substitutions are tested twice: as a callback inside
// FormatFieldValue, which fixes the stage they see, and alone through GetIfField. The tests share
// no state, so they can run in any order.
std::string s(const QString& t)
{
    return t.toStdString();
}

TEST(FieldFormat, DateNormalisation)
{
    // One-digit days and months gain a zero and the separators go, so 5/3/2024 becomes 05, 03 and
    // 2024 joined. Text already in that form passes unchanged, and empty text stays empty rather
    // than turning into a filled date.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"05/03/2024", "05032024"},
        {"5/3/2024", "05032024"},
        {"5/03/2024", "05032024"},
        {"05/3/2024", "05032024"},
        {"05-03-2024", "05032024"},
        {"05032024", "05032024"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(NormalizeDateText(c.in)), c.out) << c.in;
}

TEST(FieldFormat, DateFormatsByIndex)
{
    // The position in this array is the format index, so a format added or moved in LayOutDate
    // must be moved here too. Entries 0 and 3 look alike for different reasons: index 0 hands back
    // the third argument as it came, while index 3 builds the text from the normalised date.
    const char* expected[] = {"05/03/2024", "05032024", "050324",     "05/03/2024", "05/03/24",
                              "05-03-2024", "05-03-24", "03/05/2024", "2024-03-05"};
    for (int i = 0; i <= 8; ++i)
        EXPECT_EQ(s(LayOutDate("05032024", i, "05/03/2024")), expected[i]) << i;
    // Indexes just outside 0 to 8 fall back to the third argument, not to the normalised date: the
    // day and month keep their single digits.
    EXPECT_EQ(s(LayOutDate("05032024", -1, "5/3/2024")), "5/3/2024");
    EXPECT_EQ(s(LayOutDate("05032024", 9, "5/3/2024")), "5/3/2024");
}

// Reads the digits as whole cents, so "12345" is 123.45. toLongLong gives 0 for text that doesn't
// fit in 64 bits, so a table row must not go past 9223372036854775807, the largest one used.
qor::core::Amount amountOf(const char* digits)
{
    return qor::core::Amount::fromCents(QString(digits).toLongLong());
}

TEST(FieldFormat, AmountTables)
{
    // digits, then indexes 1..5 of the section table, then indexes 1..4 of the run total's
    const struct {
        // Serves both as the input and as the text expected for an index outside the tables, so it
        // must be written without leading zeros.
        const char* d;
        // Indexes 1 and 3 group thousands only up to ten digits of cents: 1234567890 gives
        // 12,345,678.90 under index 1, but the eleven digits of 12345678901 come back bare, with
        // no decimal mark. Indexes 2 and 4 don't group and keep their mark at any length listed;
        // index 5 is the bare cents.
        const char* section[5];
        // The numbering is shifted against the section table: here 1 and 2 both group, 3 is the
        // plain point and 4 the comma. The same index can therefore give different text, as 2 does
        // for 123456: 1234.56 in a section, 1,234.56 in a total.
        const char* total[4];
    } cases[] = {
        {"0", {"0.00", "0.00", "0.00", "0,00", "0"}, {"0.00", "0.00", "0.00", "0,00"}},
        {"7", {"0.07", "0.07", "0.07", "0,07", "7"}, {"0.07", "0.07", "0.07", "0,07"}},
        {"45", {"0.45", "0.45", "0.45", "0,45", "45"}, {"0.45", "0.45", "0.45", "0,45"}},
        {"12345", {"123.45", "123.45", "123.45", "123,45", "12345"}, {"123.45", "123.45", "123.45", "123,45"}},
        {"123456",
         {"1,234.56", "1234.56", "1.234.56", "1234,56", "123456"},
         {"1,234.56", "1,234.56", "1234.56", "1234,56"}},
        {"1234567890",
         {"12,345,678.90", "12345678.90", "12.345.678.90", "12345678,90", "1234567890"},
         {"12,345,678.90", "12,345,678.90", "12345678.90", "12345678,90"}},
        {"12345678901",
         {"12345678901", "123456789.01", "12345678901", "123456789,01", "12345678901"},
         {"12345678901", "12345678901", "123456789.01", "123456789,01"}},
        {"123456789012345678",
         {"123456789012345678", "1234567890123456.78", "123456789012345678", "1234567890123456,78",
          "123456789012345678"},
         {"123456789012345678", "123456789012345678", "1234567890123456.78", "1234567890123456,78"}},
        {"9223372036854775807",
         {"9223372036854775807", "92233720368547758.07", "9223372036854775807", "92233720368547758,07",
          "9223372036854775807"},
         {"9223372036854775807", "9223372036854775807", "92233720368547758.07", "92233720368547758,07"}},
    };
    for (const auto& c : cases) {
        const qor::core::Amount a = amountOf(c.d);
        for (int i = 1; i <= 5; ++i) {
            EXPECT_EQ(s(LayOutAmount(a, i)), c.section[i - 1]) << c.d << " index " << i;
            // Zero has no negative form: -0 equals 0 and is laid out without a sign, so expecting
            // "-0.00" would fail.
            if (a.cents() != 0) {
                // The sign must not count towards the ten-digit limit of the grouped formats: a
                // negative amount is its positive text with a minus in front.
                EXPECT_EQ(s(LayOutAmount(-a, i)), std::string("-") + c.section[i - 1]) << c.d << " index " << i;
            }
        }
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(s(LayOutAmount(a, i, AmountTable::Total)), c.total[i - 1]) << c.d << " total " << i;
            if (a.cents() != 0) {
                EXPECT_EQ(s(LayOutAmount(-a, i, AmountTable::Total)), std::string("-") + c.total[i - 1])
                    << c.d << " total " << i;
            }
        }
        // Index 0 and a negative index choose no format, and the cents come back as bare digits in
        // either table.
        EXPECT_EQ(s(LayOutAmount(a, 0)), c.d);
        EXPECT_EQ(s(LayOutAmount(a, -1, AmountTable::Total)), c.d);
    }
    // The lowest 64-bit value has no positive counterpart, so the loop above can't reach it by
    // negating a row. Code that drops the sign by negating would overflow here; the last digit
    // must come out as 8, not 7.
    const qor::core::Amount lowest = qor::core::Amount::fromCents(std::numeric_limits<qint64>::min());
    EXPECT_EQ(s(LayOutAmount(lowest, 2)), "-92233720368547758.08");
    EXPECT_EQ(s(LayOutAmount(lowest, 1)), "-9223372036854775808");
}

struct Case {
    const char* name;
    // No value at all stands for a missing field, which is still filled: blanks for a text or
    // date, zeros for an amount.
    std::optional<QString> value;
    // The type as a layout spells it, and case matters: "texto" is a text, while "Texto" is an
    // unknown type with an empty piece.
    const char* type;
    int size;
    int dateFormat;
    int currencyFormat;
    const char* piece;
    const char* cell;
    // Matters for numbers: under ContaContabil, 42 at size 6 is followed by four blanks, while
    // under another name it becomes 000042.
    const char* column = "COL";
    AmountTable amounts = AmountTable::Section;
};

TEST(FieldFormat, FieldsFittedToTheirSize)
{
    // Size means different things by type. Text is cut to it, dates and amounts only grow to it,
    // and a long number is whole in the piece but cut in the cell: 12345678 at size 6 gives
    // 12345678 and 123456. Zeros go between the sign and the digits, so -4500 at size 8 gives
    // -0045.00. An amount too big for 64 bits must still keep each digit.
    const Case cases[] = {
        // dates
        {"date DDMMAAAA size 10", "05/03/2024", "data", 10, 1, 1, "05032024  ", "05032024  "},
        {"date longer than its size", "05/03/2024", "data", 8, 3, 1, "05/03/2024", "05/03/2024"},
        {"missing date", std::nullopt, "data", 10, 1, 1, "          ", "          "},
        {"date without a format", "5/3/2024", "data", 10, 0, 1, "5/3/2024  ", "5/3/2024  "},
        {"date of size 0", std::nullopt, "data", 0, 1, 1, "", ""},
        // texts
        {"text cut", "ABCDEFG", "texto", 5, 1, 1, "ABCDE", "ABCDE"},
        {"text padded", "AB", "texto", 5, 1, 1, "AB   ", "AB   "},
        {"text trimmed first", "  AB  ", "texto", 5, 1, 1, "AB   ", "AB   "},
        {"missing text", std::nullopt, "texto", 5, 1, 1, "     ", "     "},
        {"plus sign is D", "+", "texto", 1, 1, 1, "D", "D"},
        {"minus sign is C", "-", "texto", 1, 1, 1, "C", "C"},
        {"+5 stays and is cut", "+5", "texto", 1, 1, 1, "+", "+"},
        // numbers
        {"number zero-filled", "42", "número", 6, 1, 1, "000042", "000042"},
        {"long number whole in the line", "12345678", "número", 6, 1, 1, "12345678", "123456"},
        {"account number padded with spaces", " 42 ", "número", 6, 1, 1, "42    ", "42    ", "ContaContabil"},
        {"negative number keeps its sign first", "-5", "número", 4, 1, 1, "-005", "-005"},
        // amounts
        {"amount under index 1", "00012345", "moeda", 10, 1, 1, "0000123.45", "0000123.45"},
        {"amount under index 4", "00012345", "moeda", 10, 1, 4, "0000123,45", "0000123,45"},
        {"amount under index 5", "00012345", "moeda", 10, 1, 5, "0000012345", "0000012345"},
        {"zero amount", "0", "moeda", 6, 1, 1, "000.00", "000.00"},
        {"missing amount", std::nullopt, "moeda", 6, 1, 4, "000,00", "000,00"},
        {"amount longer than its size", "123456", "moeda", 4, 1, 1, "1,234.56", "1,234.56"},
        {"negative amount", "-4500", "moeda", 8, 1, 1, "-0045.00", "-0045.00"},
        {"total table in a header", "1234567", "moeda", 8, 1, 2, "12,345.67", "12,345.67", "COL", AmountTable::Total},
        {"free amount of 7 under index 1", "7", "moeda", 8, 1, 1, "00000.07", "00000.07", "FX2", AmountTable::Total},
        {"amount beyond 64 bits keeps its digits", "-099999999999999999999", "moeda", 8, 1, 2, "-999999999999999999.99",
         "-999999999999999999.99"},
        // other types
        {"unknown type gives no piece", " x ", "Texto", 5, 1, 1, "", "x"},
    };
    for (const Case& c : cases) {
        // Built anew for each row, so no setting of one case leaks into the next.
        FieldInput in;
        in.value = c.value;
        in.column = c.column;
        in.type = FieldTypeOf(QString::fromUtf8(c.type));
        in.size = c.size;
        in.dateFormat = c.dateFormat;
        in.currencyFormat = c.currencyFormat;
        in.amounts = c.amounts;
        const FieldOutput o = FormatFieldValue(in);
        EXPECT_EQ(s(o.piece), c.piece) << c.name;
        EXPECT_EQ(s(o.cell), c.cell) << c.name;
    }
}

TEST(FieldFormat, SequenceColumnIsNeitherFilledNorCut)
{
    FieldInput in;
    in.column = "AutoNumber";
    in.type = FieldType::Numero;
    in.size = 6;
    in.sequence = true;
    // The sequence text replaces the value and skips the zero fill: an ordinary number "1" at size
    // 6 would come out as 000001.
    in.sequenceValue = "1";
    in.value = QString("AutoNumber");
    EXPECT_EQ(s(FormatFieldValue(in).piece), "1");
    in.sequenceValue = "251";
    EXPECT_EQ(s(FormatFieldValue(in).cell), "251");
}

TEST(FieldFormat, MissingAccountValueFailsTheSection)
{
    FieldInput in;
    in.column = "ContaContabil";
    in.type = FieldType::Numero;
    in.size = 6;
    // The value was never set and the account rule is on without being asked for, so the missing
    // account number stops the export instead of being written as zeros.
    EXPECT_THROW(FormatFieldValue(in), Failure);
    in.accountRule = false; // header and trailer: an ordinary column
    // With the rule off the column also loses its blank fill, and a missing number becomes six
    // zeros.
    EXPECT_EQ(s(FormatFieldValue(in).piece), "000000");
}

// The records' hot loop appends pieces straight to the line: the same bytes as the piece of
// FormatFieldValue for every type, size, format and kind of value, and the same failure.
TEST(FieldFormat, AppendedPieceIsTheFormattedPiece)
{
    // Missing, null and blank values are separate entries because the two routes could treat them
    // differently. The long numbers sit on both sides of the 64-bit limits: -9223372036854775808
    // still fits, 9223372036854775808 is one too many.
    const std::optional<QString> values[] = {std::nullopt,
                                             QString(),
                                             QString(" "),
                                             QString("+"),
                                             QString("-"),
                                             QString("0"),
                                             QString("7"),
                                             QString("45"),
                                             QString("-4500"),
                                             QString(" 00012345 "),
                                             QString("1234567890123"),
                                             QString("12.5"),
                                             QString("+99"),
                                             QString("-0"),
                                             QString("1234567"),
                                             QString("-123456789"),
                                             QString("-9223372036854775808"),
                                             QString("9223372036854775808"),
                                             QString("-099999999999999999999"),
                                             QString("abc"),
                                             QString("Ação São"),
                                             QString("05/03/2024"),
                                             QString("5/3/2024"),
                                             QString("05-03-2024"),
                                             QString("05032024"),
                                             QString("2024"),
                                             QString("05/03/2024 10:20:30")};
    const FieldType types[] = {FieldType::Texto, FieldType::Numero, FieldType::Moeda, FieldType::Data,
                               FieldType::Other};
    const char* columns[] = {"COL", "ContaContabil"};
    for (const auto& value : values)
        for (FieldType type : types)
            for (int size : {-1, 0, 1, 2, 6, 12, 20})
                for (int format : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9})
                    for (AmountTable table : {AmountTable::Section, AmountTable::Total})
                        for (const char* column : columns) {
                            FieldInput in;
                            in.value = value;
                            in.column = column;
                            in.type = type;
                            in.size = size;
                            // One number feeds both formats, which holds the product at 41,580
                            // combinations (27 values, 5 types, 7 sizes, 11 formats, 2 tables, 2
                            // columns) instead of eleven times that.
                            in.dateFormat = format;
                            in.currencyFormat = format;
                            in.amounts = table;
                            // The shape carries the account rule as a ready flag where FieldInput
                            // carries the column's name, so whoever builds a shape must compare
                            // the name first. The members are filled by position: the first format
                            // is the date's, the second the currency's.
                            const FieldShape shape{type, size, format, format, in.column == "ContaContabil", table};
                            // Text already in the line shows that the piece is added at the end
                            // and that nothing before it is touched.
                            QString line = "P|";
                            const QString what = (value ? *value : QString("<Null>")) + " size " +
                                                 QString::number(size) + " format " + QString::number(format) +
                                                 " column " + column + " type " + QString::number(int(type));
                            // Left empty when formatting throws. An empty string can't stand for
                            // that, since it is a proper piece for an unknown type.
                            std::optional<QString> piece;
                            try {
                                piece = FormatFieldValue(in).piece;
                            } catch (const Failure&) {
                            }
                            if (!piece) {
                                // A refusal on one route must be a refusal on the other, or the
                                // records would export what FormatFieldValue rejects.
                                EXPECT_THROW(AppendFieldPiece(line, shape, value ? *value : QStringView(), !value),
                                             Failure)
                                    << s(what);
                                continue;
                            }
                            // The last argument says whether the value is missing. The view alone
                            // can't tell, because a present but null QString gives a null view as
                            // well.
                            AppendFieldPiece(line, shape, value ? QStringView(*value) : QStringView(), !value);
                            EXPECT_EQ(s(line), "P|" + s(*piece)) << s(what);
                        }
}

TEST(FieldFormat, SubstitutionSeesTheValueAtItsStage)
{
    FieldInput in;
    in.type = FieldType::Moeda;
    in.size = 10;
    in.currencyFormat = 1;
    in.value = QString("1250");
    QString seen;
    // The callback runs after layout and fill, so it sees 1250 as 0000012.50, ten characters long.
    // Conditions on an amount are therefore compared with the filled text.
    const FieldOutput o = FormatFieldValue(in, [&](QString& v, const QString*) {
        seen = v;
        v = "X";
    });
    EXPECT_EQ(s(seen), "0000012.50");
    // Nothing is filled after a substitution: X stays one character in a field of ten.
    EXPECT_EQ(s(o.piece), "X");
    EXPECT_EQ(s(o.cell), "0000012.50"); // an amount's cell keeps the value before the substitution

    in.type = FieldType::Texto;
    in.size = 5;
    in.value = QString("AB");
    const FieldOutput t = FormatFieldValue(in, [](QString& v, const QString*) { v = "ABCDEFGH"; });
    // The cut to size comes before the callback, so a replacement can make the line longer than
    // the layout's widths add up to.
    EXPECT_EQ(s(t.piece), "ABCDEFGH"); // lengthened past the size: whole, no fill
}

// Each row reads condition, replacement, fill and side word. The size is the width the fills
// reach; it never cuts a replacement.
FieldRules rules(int size, std::initializer_list<SubstitutionRule> list)
{
    FieldRules r;
    r.size = size;
    r.rules = list;
    return r;
}

// GetIfField rewrites its argument in place, so it works on a copy. A null `before` means the
// value has no earlier form to compare.
QString substituted(const QString& value, const FieldRules& r, const QString* before = nullptr)
{
    QString v = value;
    GetIfField(v, r, before);
    return v;
}

TEST(Substitution, Rules)
{
    // Rows with condition "x" never match, which leaves the fill as the only effect. Removing
    // zeros keeps one before a point but not before a comma: 0000000.50 ends as 0.50 and
    // 0000000,50 as ,50, each blank-filled to ten. In the last case 000123 fails the first
    // condition and becomes 123 behind three blanks; the second row then matches the trimmed text
    // and gives X.
    const struct {
        const char* name;
        const char* value;
        FieldRules rules;
        const char* result;
    } cases[] = {
        {"trimmed value matches", " ABC ", rules(10, {{"ABC", "XYZ", "", ""}}), "XYZ"},
        {"condition with a leading blank never matches", "ABC", rules(10, {{" ABC", "XYZ", "", ""}}), "ABC"},
        {"case counts", "abc", rules(10, {{"ABC", "XYZ", "", ""}}), "abc"},
        {"first matching row wins", "A", rules(10, {{"A", "1", "", ""}, {"A", "2", "", ""}}), "1"},
        {"replacement whole, blanks kept", "A", rules(3, {{"A", " LONGER ", "", ""}}), " LONGER "},
        {"zeros, blank fill", "0000012.50", rules(10, {{"x", "y", " ", "zeros"}}), "     12.50"},
        {"zeros before a point", "0000000.50", rules(10, {{"x", "y", " ", "zeros"}}), "      0.50"},
        {"zeros before a comma", "0000000,50", rules(10, {{"x", "y", " ", "zeros"}}), "       ,50"},
        {"ten zeros", "0000000000", rules(10, {{"x", "y", " ", "zeros"}}), "          "},
        {"zeros without fill", "0000012.50", rules(10, {{"x", "y", "", "zeros"}}), "12.50"},
        {"leading blank stops the removal", " 0012", rules(6, {{"x", "y", "0", "zeros"}}), "000012"},
        {"left fill", "123", rules(6, {{"x", "y", "0", "Esq"}}), "000123"},
        {"right fill", "AB ", rules(6, {{"x", "y", "*", "Dir"}}), "AB****"},
        {"first character of the fill", "AB", rules(4, {{"x", "y", "*-", "Dir"}}), "AB**"},
        {"longer than the size stays", "ABCDE", rules(4, {{"x", "y", "*", "Dir"}}), "ABCDE"},
        {"other side words do nothing", "AB", rules(6, {{"x", "y", "*", "esq"}, {"x", "y", "*", "Left"}}), "AB"},
        {"later rows see earlier fills", "000123", rules(6, {{"123", "Q", " ", "zeros"}, {"123", "X", "", ""}}), "X"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(substituted(QString::fromUtf8(c.value), c.rules)), c.result) << c.name;
}

TEST(Substitution, NumberConditionAlsoMatchesBeforeItsZeroFill)
{
    // The editor raised the field to the replacement's size: "0" reaches the rule as "000".
    const FieldRules r = rules(3, {{"0", "BRL", "", ""}, {"1", "USD", "", ""}});
    const QString before = "0";
    // "000" is not equal to the condition "0", so the match comes from the text before the fill.
    // Without that pointer the value stays as it is, as the last check shows.
    EXPECT_EQ(s(substituted("000", r, &before)), "BRL");
    const QString one = "1";
    EXPECT_EQ(s(substituted("001", r, &one)), "USD");
    EXPECT_EQ(s(substituted("000", r)), "000"); // not a filled number: the filled text only
}

TEST(Substitution, MarkInTheKey)
{
    // The mark is the text "(CFG)" in capitals at the start of the alias, the sixth part of the
    // key. Keys without it, or with small letters, have no substitutions to look up.
    EXPECT_TRUE(HasSubstitutions("%key%TRA_Transacao|TRA_CodMoeda|3|número|d|(CFG) Tipo|"));
    EXPECT_FALSE(HasSubstitutions("%key%TRA_Transacao|TRA_CodMoeda|1|número|d|Tipo|"));
    EXPECT_FALSE(HasSubstitutions("%key%TRA_Transacao|TRA_CodMoeda|1|número|d|(cfg) Tipo|"));
}

TEST(Failures, AMissingNameReadsAsAnEngineFailure)
{
    // A missing name is reported in the form of a database error: the engine's prefix, the text as
    // detail, and 1, SQLite's general error code, at the end.
    EXPECT_EQ(s(FormatFailure(MissingNameFailure("O campo T.C não existe no banco de dados do extrato."),
                              qor::FailureLayout::NumberDashText)),
              "Erro de SQL ou banco de dados ausente. Detalhe: O campo T.C não existe no banco de dados do extrato. "
              "(SQLite 1)");
}

} // namespace
