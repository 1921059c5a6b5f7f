/*
 * Exercises a reader that turns .xls and .xlsx workbooks into sheets of typed cells. Inputs are
 * stored fixtures, zips assembled part by part, files made by the project's own writer, and
 * damaged copies. A test usually opens a Workbook, reads a sheet by its position counted from 1,
 * and compares cells; open() and readSheet() both return an empty text on success and a message in
 * Portuguese otherwise. Most messages are compared whole, so a change of wording in the reader has
 * to be made here too.
 */
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/SheetWriter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XlsxReadBack.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

// Readable failures of QString comparisons.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
// PrintTo stands in the namespace QString belongs to because GoogleTest finds it through
// argument-dependent lookup.
QT_END_NAMESPACE

using namespace qor;
using namespace qor::sheet;

namespace {

QString sheetFixture(const QString& name)
{
    return test::fixture("sheet/" + name);
}

// A zip file of the given parts, stored as given.
QString makeZip(const QString& path, const QList<QPair<QString, QByteArray>>& parts)
{
    int err = 0;
    // ZIP_TRUNCATE empties a file already at this path, so a test may build several zips under one
    // name, as the loop over repeated elements does.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return {};
    for (const auto& p : parts) {
        // libzip does not copy the buffer and reads it only in zip_close(), after this loop. The
        // last argument of zip_source_buffer() hands it over to be released with free(), hence
        // malloc(). An empty part still asks for one byte, as malloc(0) may return null.
        char* copy = static_cast<char*>(malloc(size_t(qMax<qsizetype>(1, p.second.size()))));
        memcpy(copy, p.second.constData(), size_t(p.second.size()));
        zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(p.second.size()), 1);
        zip_file_add(z, p.first.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    }
    zip_close(z);
    return path;
}

// The package's starting point: this relationship says which part is the workbook.
const QByteArray kRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";

// A workbook of worksheets (and one chart sheet before the last) with the given sheet data,
// styles and shared strings.
QList<QPair<QString, QByteArray>> workbookParts(const QList<QByteArray>& sheetData, const QByteArray& styles,
                                                const QByteArray& shared, bool date1904 = false,
                                                const QByteArray& prefix = "")
{
    QByteArray sheets, rels;
    for (int i = 0; i < sheetData.size(); ++i) {
        // The chart sheet goes in only when there are at least two worksheets. Three worksheets
        // give the order Folha1, Folha2, Gráfico, Folha3, so Folha3 is the third position though
        // the fourth entry. No part is added for the chart's target.
        if (i == sheetData.size() - 1 && i > 0) {
            sheets += R"(<sheet name="Gráfico" sheetId="99" r:id="rIdChart"/>)";
            rels +=
                R"(<Relationship Id="rIdChart" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet" Target="chartsheets/sheet1.xml"/>)";
        }
        sheets += QStringLiteral(R"(<sheet name="Folha%1" sheetId="%1" r:id="rIdS%1"/>)").arg(i + 1).toUtf8();
        // Worksheet targets start at the package root with a slash, while the styles and shared
        // strings targets below are relative to the workbook's folder, so both ways of writing a
        // target are covered.
        rels +=
            QStringLiteral(
                R"(<Relationship Id="rIdS%1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/s%1.xml"/>)")
                .arg(i + 1)
                .toUtf8();
    }
    rels +=
        R"(<Relationship Id="rIdSt" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)";
    rels +=
        R"(<Relationship Id="rIdSs" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)";
    // An empty prefix makes the main namespace the default one. With "x" the tags become
    // <x:workbook> and the declaration xmlns:x. The caller's sheet data is inserted unchanged, so
    // it has to use the same prefix already.
    const QByteArray p = prefix.isEmpty() ? QByteArray() : prefix + ":";
    const QByteArray ns = prefix.isEmpty() ? QByteArray("xmlns") : "xmlns:" + prefix;
    QList<QPair<QString, QByteArray>> parts{
        {"_rels/.rels", kRels},
        {"xl/workbook.xml", "<?xml version=\"1.0\"?><" + p + "workbook " + ns +
                                "=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><" +
                                p + "workbookPr" + (date1904 ? " date1904=\"1\"" : "") + "/><" + p + "sheets>" +
                                (p.isEmpty() ? sheets : QByteArray(sheets).replace("<sheet ", "<" + p + "sheet ")) +
                                "</" + p + "sheets></" + p + "workbook>"},
        {"xl/_rels/workbook.xml.rels", "<?xml version=\"1.0\"?><Relationships "
                                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                                           rels + "</Relationships>"},
        {"xl/styles.xml", "<?xml version=\"1.0\"?><styleSheet "
                          "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                              styles + "</styleSheet>"},
        {"xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst "
                                 "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                                     shared + "</sst>"},
    };
    // Worksheets are appended last, and callers rely on it: they take or replace the last part of
    // the list to get at the final worksheet.
    for (int i = 0; i < sheetData.size(); ++i)
        parts.append({QStringLiteral("xl/worksheets/s%1.xml").arg(i + 1),
                      "<?xml version=\"1.0\"?><" + p + "worksheet " + ns +
                          "=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><" + p + "sheetData>" +
                          sheetData[i] + "</" + p + "sheetData></" + p + "worksheet>"});
    return parts;
}

// Styles: 0 General, 1 built-in date 14, 2 "[$-416]dd/mm/yyyy;@", 3 "0.00", 4 "[Red]#,##0",
// 5 "[h]:mm", 6 "\"d\"0" (a literal d is no date code).
const QByteArray kStyles =
    R"(<numFmts count="4"><numFmt numFmtId="164" formatCode="[$-416]dd/mm/yyyy;@"/><numFmt numFmtId="165" formatCode="[Red]#,##0"/><numFmt numFmtId="166" formatCode="[h]:mm"/><numFmt numFmtId="167" formatCode="&quot;d&quot;0"/></numFmts><cellXfs count="7"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="2"/><xf numFmtId="165"/><xf numFmtId="166"/><xf numFmtId="167"/></cellXfs>)";

class SheetReaderTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
};

// One cell as it should read. Positions count from 1. A date keeps its serial number in number, a
// text cell has 0 there, and a cell that is not text has an empty text.
struct Expected {
    qint32 row;
    int col;
    CellType type;
    double number;
    const char* text;
};

void expectCells(const Sheet& s, const std::vector<Expected>& cells)
{
    for (const auto& e : cells) {
        // Positions that hold nothing may be asked for: the tables name row 0 and a row below the
        // last, and expect an empty cell from both.
        const Cell& c = s.cell(e.row, e.col);
        SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(e.row).arg(e.col).toStdString());
        EXPECT_EQ(int(c.type), int(e.type));
        EXPECT_DOUBLE_EQ(c.number, e.number);
        EXPECT_EQ(c.text, QString::fromUtf8(e.text));
    }
}

TEST_F(SheetReaderTest, XlsCellsOfEveryKind)
{
    Workbook wb;
    ASSERT_EQ(wb.open(sheetFixture("small.xls")), "");
    ASSERT_EQ(wb.sheetCount(), 2); // the chart sheet between them takes no position
    EXPECT_EQ(wb.sheetName(1), "Dados");
    EXPECT_EQ(wb.sheetName(2), "Segunda");
    Sheet s;
    ASSERT_EQ(wb.readSheet(1, &s), "");
    EXPECT_EQ(s.name, "Dados");
    EXPECT_EQ(s.rowCount(), 3);
    EXPECT_EQ(s.columnCount(), 7);
    expectCells(s, {
                       {1, 1, CellType::Text, 0, "Cartão"},
                       {2, 1, CellType::Number, 376412345678901.0, ""}, // 15 digits kept exactly
                       {2, 2, CellType::Text, 0, "D'ÁVILA"},
                       {2, 3, CellType::Number, 950, ""},
                       {2, 4, CellType::Date, 46027, ""}, // a number in a built-in date format
                       {2, 5, CellType::Date, 46027, ""}, // in a "dd/mm/yyyy" format: the day
                       {2, 6, CellType::Empty, 0, ""},    // a formatted blank
                       {2, 7, CellType::Number, 1, ""},   // TRUE
                       {3, 1, CellType::Number, 9.5, ""},
                       {3, 2, CellType::Empty, 0, ""},
                       {4, 1, CellType::Empty, 0, ""},
                       {0, 1, CellType::Empty, 0, ""},
                   });
    // Serial 46022 is 31 December 2025, so 46027 is five days later.
    EXPECT_EQ(s.cell(2, 4).date(), QDate(2026, 1, 5));
    ASSERT_EQ(wb.readSheet(2, &s), "");
    EXPECT_EQ(s.cell(1, 1).text, "RCP 2026");
    EXPECT_EQ(wb.readSheet(3, &s), "A pasta de trabalho não tem a planilha 3 (tem 2).");
    // The sheet still held the cells of "Segunda" before the failed call. It has to come back
    // empty, or a caller could take old cells for those of the sheet it asked for.
    EXPECT_EQ(s.size(), 0);
}

TEST_F(SheetReaderTest, XlsCycleCalendarInOrdinarySectors)
{
    Workbook wb;
    ASSERT_EQ(wb.open(sheetFixture("cycles.xls")), "");
    Sheet s;
    ASSERT_EQ(wb.readSheet(2, &s), "");
    EXPECT_EQ(s.cell(1, 1).text, "2026");
    EXPECT_TRUE(s.cell(2, 2).text.contains("RCP"));
    EXPECT_EQ(s.rowCount(), 124);
    EXPECT_EQ(s.cell(5, 3).date(), QDate(2026, 1, 5));
    // Rows 5 and 124 are 119 rows apart and the dates advance three days a row: 357 days after 5
    // January 2026 is 28 December 2026.
    EXPECT_EQ(s.cell(124, 3).date(), QDate(2026, 1, 5).addDays(119 * 3));
    EXPECT_EQ(s.cell(124, 5).date(), QDate(2026, 1, 6).addDays(119 * 3)); // custom date format
    EXPECT_EQ(s.cell(124, 7).date(), QDate(2025, 12, 26).addDays(119 * 3));
    EXPECT_EQ(s.cell(124, 2).text, "10");
    EXPECT_EQ(s.cell(60, 11).text, "SP");
    EXPECT_EQ(s.cell(60, 12).text, " 1 "); // texts come as stored
    EXPECT_TRUE(s.cell(60, 4).isEmpty());
}

// Workbooks a spreadsheet program saved twice, as .xls and as .xlsx: formula cells read as the
// results the program stored, and both files read to the same cells.
TEST_F(SheetReaderTest, OfficeWrittenXlsReadsAsItsXlsxTwin)
{
    // LibreOffice's .xls files, and Gnumeric's of the same workbooks.
    for (const auto& [xlsName, xlsxName] : {std::pair{"formulas.xls", "formulas.xlsx"},
                                            {"limits-formulas.xls", "limits-formulas.xlsx"},
                                            {"Ciclos-formulas.xls", "Ciclos-formulas.xlsx"},
                                            {"formulas-gnumeric.xls", "formulas.xlsx"},
                                            {"limits-formulas-gnumeric.xls", "limits-formulas.xlsx"}}) {
        SCOPED_TRACE(xlsName);
        Workbook xls, xlsx;
        ASSERT_EQ(xls.open(sheetFixture(xlsName)), "");
        ASSERT_EQ(xlsx.open(sheetFixture(xlsxName)), "");
        ASSERT_EQ(xls.sheetCount(), xlsx.sheetCount());
        // Sheet positions start at 1, so the loop includes sheetCount() itself.
        for (int i = 1; i <= xls.sheetCount(); ++i) {
            EXPECT_EQ(xls.sheetName(i), xlsx.sheetName(i));
            Sheet a, b;
            ASSERT_EQ(xls.readSheet(i, &a), "");
            ASSERT_EQ(xlsx.readSheet(i, &b), "");
            ASSERT_EQ(a.size(), b.size());
            // Two empty sheets would agree in every comparison below, so a pair that read as
            // nothing has to fail here.
            ASSERT_GT(a.size(), 0);
            // The loops run to the larger extent of the two sheets, so a cell that only one of
            // them has is compared with an empty one.
            for (qint32 r = 1; r <= qMax(a.rowCount(), b.rowCount()); ++r)
                for (int c = 1; c <= qMax(a.columnCount(), b.columnCount()); ++c) {
                    SCOPED_TRACE(QStringLiteral("sheet %1 row %2 column %3").arg(i).arg(r).arg(c).toStdString());
                    EXPECT_EQ(int(a.cell(r, c).type), int(b.cell(r, c).type));
                    EXPECT_DOUBLE_EQ(a.cell(r, c).number, b.cell(r, c).number);
                    EXPECT_EQ(a.cell(r, c).text, b.cell(r, c).text);
                }
        }
    }
    // Agreement between the twins would not show an error common to both readers, so one file is
    // also checked against known values.
    Workbook wb;
    ASSERT_EQ(wb.open(sheetFixture("formulas.xls")), "");
    EXPECT_EQ(wb.sheetName(1), "Fórmulas");
    Sheet s;
    ASSERT_EQ(wb.readSheet(1, &s), "");
    expectCells(s, {
                       {1, 2, CellType::Number, 950, ""},
                       {2, 2, CellType::Text, 0, "376412345678901"},
                       {3, 2, CellType::Date, 46037, ""}, // 15/01/2026
                       {4, 2, CellType::Number, 1, ""},   // TRUE
                       {5, 2, CellType::Text, 0, "#DIV/0!"},
                       {6, 2, CellType::Empty, 0, ""}, // a formula's empty text
                       {7, 1, CellType::Text, 0, "Célula vazia"},
                       {7, 2, CellType::Empty, 0, ""},    // a text cell with nothing in it
                       {8, 2, CellType::Number, 958, ""}, // copied down: one shared formula
                       {10, 2, CellType::Date, 46047, ""},
                       {11, 2, CellType::Text, 0, "AÇÃO É"},
                   });
    ASSERT_EQ(wb.readSheet(2, &s), "");
    EXPECT_EQ(s.cell(1, 1).number, 42);
}

// Workbooks of the Excel 5/95 format go through the library, which reads no formula: one that
// holds formulas is refused rather than read with empty cells, and so is one with a sheet
// without dimensions (see XlsRefusals).
TEST_F(SheetReaderTest, XlsOfTheOlderFormatAndChartSheets)
{
    Workbook wb;
    ASSERT_EQ(wb.open(sheetFixture("old-plain.xls")), "");
    EXPECT_EQ(wb.sheetName(1), "Antiga");
    Sheet s;
    ASSERT_EQ(wb.readSheet(1, &s), "");
    expectCells(s, {
                       {1, 1, CellType::Text, 0, "Cartão"},
                       {2, 1, CellType::Text, 0, "376412345678901"},
                       {2, 2, CellType::Number, 950, ""},
                       {2, 3, CellType::Date, 46037, ""},
                   });
    // A chart sheet without dimensions, which the library cannot place, is no matter in the
    // current format: it takes no position.
    ASSERT_EQ(wb.open(sheetFixture("chart.xls")), "");
    // The same Workbook object is opened file after file in this test; each open() replaces what
    // it held before.
    ASSERT_EQ(wb.sheetCount(), 1);
    ASSERT_EQ(wb.readSheet(1, &s), "");
    EXPECT_EQ(s.cell(1, 1).number, 1);
    // Gnumeric keeps the whole length of a text past its record in the record, which holds only
    // its start: that start is read, and the cell is named to whoever takes its column. An error
    // value is named too.
    const QString longText = sheetFixture("limits-old-long.xls");
    ASSERT_EQ(wb.open(longText), "");
    ASSERT_EQ(wb.readSheet(1, &s), "");
    EXPECT_EQ(s.cell(2, 6).text, QString(2072, 'x'));
    EXPECT_EQ(s.cell(3, 6).text, "curta");
    EXPECT_EQ(s.cell(3, 5).number, 95);
    // The arguments are first row, first column, last row and last column. Columns 1 to 5 leave
    // out the cut text in F2, so nothing is reported; column 6 alone names it.
    EXPECT_EQ(s.unreadable(1, 1, 3, 5), "");
    // Filled by a single arg() call with two values, which replaces both places in one pass, so a
    // percent sign in the file's path is not taken for a place to fill.
    const QString cut =
        "A célula %1 da planilha \"Limites\" do arquivo \"%2\" tem um texto mais longo que o registro que o "
        "guarda, que não pode ser lido inteiro. Salve o arquivo como .xlsx e tente de novo.";
    EXPECT_EQ(s.unreadable(1, 6, 3, 6), cut.arg("F2", longText));
    const QString errors = sheetFixture("limits-old-error.xls");
    ASSERT_EQ(wb.open(errors), "");
    ASSERT_EQ(wb.readSheet(1, &s), "");
    EXPECT_EQ(s.cell(2, 5).text, "#DIV/0!");
    EXPECT_EQ(s.unreadable(1, 5, 3, 5),
              QString("A célula E2 da planilha \"Limites\" do arquivo \"%1\" tem o erro #DIV/0! em vez de um valor.")
                  .arg(errors));
    // The same file also has a cut text in B3. The range decides which of the two cells is named:
    // column 5 gave the error value, column 2 gives this one.
    EXPECT_EQ(s.unreadable(1, 2, 3, 2), cut.arg("B3", errors));
    EXPECT_EQ(s.cell(3, 5).number, 95);
    // Here the refusal comes from open(), so no sheet of the file can be reached at all, unlike
    // the .xlsx and current .xls cases, where readSheet() reports the cell.
    const QString formulas = sheetFixture("old-formulas.xls");
    EXPECT_EQ(wb.open(formulas), QString("O arquivo \"%1\" tem fórmulas num formato .xls antigo, cujos resultados não "
                                         "podem ser lidos. Salve-o como .xlsx e tente de novo.")
                                     .arg(formulas));
}

// A formula whose file holds no result is refused by its sheet and cell, never read as empty.
TEST_F(SheetReaderTest, FormulaWithoutAStoredResultIsRefused)
{
    // AB1 has a formula but no value element. It is column 28, that is 26 + 2, so the message also
    // has to get a two-letter column name right.
    const QString xlsx = makeZip(tmp.filePath("sem-resultado.xlsx"),
                                 workbookParts({R"(<row r="1"><c r="A1"><v>7</v></c><c r="AB1"><f>1+1</f></c></row>)"},
                                               kStyles, "<si><t>x</t></si>"));
    // Python's writers calculate nothing: xlwt saves every result as an empty text, openpyxl an
    // empty value. An empty text is taken only from a workbook a program calculated.
    const struct {
        // The cell and sheet that the message has to name for each file.
        QString file, cell, sheet;
    } cases[] = {{sheetFixture("no-result.xls"), "C2", "Dados"},
                 {xlsx, "AB1", "Folha1"},
                 {sheetFixture("limits-xlwt-formulas.xls"), "E2", "Funcionários"},
                 {sheetFixture("limits-openpyxl-formulas.xlsx"), "E2", "Funcionários"},
                 {sheetFixture("empty-text-uncalculated.xls"), "A1", "Dados"}};
    for (const auto& c : cases) {
        Workbook wb;
        ASSERT_EQ(wb.open(c.file), "");
        Sheet s;
        EXPECT_EQ(wb.readSheet(1, &s),
                  QString("A célula %1 da planilha \"%2\" do arquivo \"%3\" tem uma fórmula sem resultado calculado. "
                          "Abra o arquivo no programa de planilhas, salve-o e tente de novo.")
                      .arg(c.cell, c.sheet, c.file));
        // One such formula refuses the whole sheet: in the zip made above, even the plain 7 in A1
        // is not handed out.
        EXPECT_EQ(s.size(), 0);
    }
    // The counterpart of the last case in the table: here the empty text is accepted, the cell
    // reads as empty and the rest of the sheet is kept.
    Workbook calculated;
    ASSERT_EQ(calculated.open(sheetFixture("empty-text.xls")), "");
    Sheet s;
    ASSERT_EQ(calculated.readSheet(1, &s), "");
    EXPECT_TRUE(s.cell(1, 1).isEmpty());
    EXPECT_EQ(s.cell(2, 1).number, 950);
}

// An error value reads as its code, and whoever takes its column is told which cell holds it.
TEST_F(SheetReaderTest, ErrorValuesAreNamedByTheirCell)
{
    for (const char* name : {"formulas.xls", "formulas.xlsx", "formulas-gnumeric.xls"}) {
        SCOPED_TRACE(name);
        Workbook wb;
        ASSERT_EQ(wb.open(sheetFixture(name)), "");
        Sheet s;
        ASSERT_EQ(wb.readSheet(1, &s), "");
        EXPECT_EQ(s.cell(5, 2).text, "#DIV/0!");
        // Three ranges around B5. Rows 1 to 11 of column 1 and rows 6 to 11 of column 2 miss it;
        // rows 1 to 5 of columns 2 to 3 have it in their lower left corner, so the last row counts
        // as inside.
        EXPECT_EQ(s.unreadable(1, 1, 11, 1), ""); // another column
        EXPECT_EQ(s.unreadable(6, 2, 11, 2), ""); // rows below it
        EXPECT_EQ(s.unreadable(1, 2, 5, 3),
                  QString("A célula B5 da planilha \"Fórmulas\" do arquivo \"%1\" tem o erro #DIV/0! "
                          "em vez de um valor.")
                      .arg(sheetFixture(name)));
    }
}

// A text of the text table that goes on in the next record, its characters widening there.
TEST_F(SheetReaderTest, XlsTextsContinuedInTheNextRecord)
{
    // In this format a text split over two records gets a new flag byte where it goes on, and that
    // byte may change the width from one to two bytes a character. A reader that kept the first
    // width would garble the rest.
    Workbook wb;
    ASSERT_EQ(wb.open(sheetFixture("continued.xls")), "");
    Sheet s;
    ASSERT_EQ(wb.readSheet(1, &s), "");
    EXPECT_EQ(s.cell(1, 1).text, "Nome");
    EXPECT_EQ(s.cell(1, 2).text, "Cartão");
    EXPECT_EQ(s.cell(2, 1).text, "Ação");
}

// Workbooks this layer writes read back typed, whatever the extension says.
TEST_F(SheetReaderTest, XlsxWrittenByTheWriter)
{
    const QString file = tmp.filePath("Ciclos 2026.xls"); // an .xlsx under an .xls name
    Writer w;
    ASSERT_EQ(w.open(file, "Primeira"), "");
    Style amount;
    amount.numFormat = "#,##0.00";
    const StyleId sAmount = w.style(amount);
    ASSERT_TRUE(w.text(1, 1, "376412345678901"));
    ASSERT_TRUE(w.number(1, 2, 376412345678901.0));
    ASSERT_TRUE(w.number(1, 3, 9.5, sAmount));
    ASSERT_TRUE(w.date(2, 1, QDate(2026, 1, 5)));
    // The third argument is the formula and the fourth its stored result, twice the number in B1.
    // The reader hands out that result and the test expects just this value back.
    ASSERT_TRUE(w.formula(2, 2, "=B1*2", 752824691357802.0, sAmount));
    ASSERT_TRUE(w.blank(2, 3, sAmount));
    ASSERT_TRUE(w.text(3, 1, ""));
    // The literal is split after \x01 because b is a hexadecimal digit and would otherwise join
    // the escape. The text holds a control character that XML 1.0 cannot carry, a piece that looks
    // like the _x0041_ escape of the format, a tab and a line break of two characters; all of it
    // has to come back unchanged.
    const QString odd = QStringLiteral("a\x01"
                                       "b _x0041_ c\td\r\ne");
    ASSERT_TRUE(w.text(3, 2, odd));
    // The last column a sheet of this format can have, in the last row the reader takes. This one
    // cell also sets the row and column counts checked at the end.
    ASSERT_TRUE(w.text(kMaxRows, 16384, "último"));
    ASSERT_EQ(w.close(), "");

    Workbook wb;
    ASSERT_EQ(wb.open(file), "");
    ASSERT_EQ(wb.sheetCount(), 1);
    EXPECT_EQ(wb.sheetName(1), "Primeira");
    Sheet s;
    ASSERT_EQ(wb.readSheet(1, &s), "");
    expectCells(s, {
                       {1, 1, CellType::Text, 0, "376412345678901"},
                       {1, 2, CellType::Number, 376412345678901.0, ""},
                       {1, 3, CellType::Number, 9.5, ""},
                       {2, 1, CellType::Date, 46027, ""},
                       {2, 2, CellType::Number, 752824691357802.0, ""}, // the cached result
                       {2, 3, CellType::Empty, 0, ""},
                       {3, 1, CellType::Empty, 0, ""},
                       {3, 2, CellType::Text, 0,
                        "a\x01"
                        "b _x0041_ c\td\r\ne"},
                       {kMaxRows, 16384, CellType::Text, 0, "último"},
                   });
    EXPECT_EQ(s.rowCount(), kMaxRows);
    EXPECT_EQ(s.columnCount(), 16384);
    // Nine cells were written, but the blank one and the empty text do not count, which leaves
    // seven.
    EXPECT_EQ(s.size(), 7);
}

// A sheet larger than the pieces it is parsed in: every cell arrives whole.
TEST_F(SheetReaderTest, LargeSheetIsReadInPieces)
{
    const QString file = tmp.filePath("large.xlsx");
    Writer w;
    ASSERT_EQ(w.open(file), "");
    // Three cells a row make 90000 cells, checked by size() after reading. The º takes two bytes
    // in UTF-8, so a boundary between pieces may also fall inside a character.
    for (int r = 1; r <= 30000; ++r)
        ASSERT_TRUE(w.text(r, 1, QStringLiteral("NOME DO PORTADOR Nº %1").arg(r)) && w.number(r, 2, r * 0.01) &&
                    w.date(r, 3, QDate(2000, 1, 1).addDays(r)));
    ASSERT_EQ(w.close(), "");
    Workbook wb;
    ASSERT_EQ(wb.open(file), "");
    Sheet s;
    ASSERT_EQ(wb.readSheet(1, &s), "");
    ASSERT_EQ(s.size(), 90000);
    // Each value is computed again by the expression that wrote it, so a cell that was shifted,
    // cut or doubled between two pieces differs from what its row number calls for.
    for (int r = 1; r <= 30000; ++r) {
        ASSERT_EQ(s.cell(r, 1).text, QStringLiteral("NOME DO PORTADOR Nº %1").arg(r)) << r;
        ASSERT_DOUBLE_EQ(s.cell(r, 2).number, r * 0.01) << r;
        ASSERT_EQ(s.cell(r, 3).date(), QDate(2000, 1, 1).addDays(r)) << r;
    }
}

TEST_F(SheetReaderTest, XlsxCellTypesAndDateFormats)
{
    // Three shared texts: one with an escaped character, one made of two formatted runs that have
    // to be joined, and one of blanks alone that has to be kept. The phonetic text in the second
    // is no part of the cell.
    const QByteArray shared =
        R"(<si><t>Cart_x00E3_o</t></si><si><r><t>Rich</t></r><r><rPr><b/></rPr><t xml:space="preserve"> text</t></r><rPh><t>ignored</t></rPh></si><si><t xml:space="preserve">  </t></si>)";
    // Row 1 has one cell for each way to store a value, and row 2 one for each style. Row 3 has no
    // number and gives an address only for E3: the row follows row 2, the cells before E3 become
    // A3 and B3, and the one after it F3.
    const QByteArray data =
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c><c r="D1" t="inlineStr"><is><t>em linha &amp; &lt;tags&gt;</t></is></c><c r="E1" t="str"><f>A1&amp;""</f><v>fórmula</v></c><c r="F1" t="b"><v>1</v></c><c r="G1" t="e"><v>#N/A</v></c><c r="H1" t="d"><v>2026-01-05T12:00:00</v></c></row>)"
        R"(<row r="2"><c r="A2" s="1"><v>46027</v></c><c r="B2" s="2"><v>46027.5</v></c><c r="C2" s="3"><v>46027</v></c><c r="D2" s="4"><v>46027</v></c><c r="E2" s="5"><v>1.25</v></c><c r="F2" s="6"><v>7</v></c><c r="G2" s="1"/><c r="H2"><v>-1.5E-3</v></c></row>)"
        R"(<row><c><v>1</v></c><c><v>2</v></c><c r="E3"><v>5</v></c><c><v>6</v></c></row>)";
    const QString file = makeZip(tmp.filePath("types.xlsx"), workbookParts({data}, kStyles, shared));
    Workbook wb;
    ASSERT_EQ(wb.open(file), "");
    Sheet s;
    ASSERT_EQ(wb.readSheet(1, &s), "");
    // The number 46027 reads as a date in A2 but as a number in C2 and D2, so the style alone
    // decides. The d in [Red] and the quoted d are no date codes, while [h]:mm is one, which makes
    // the 1.25 in E2 a date cell.
    expectCells(s, {
                       {1, 1, CellType::Text, 0, "Cartão"},  {1, 2, CellType::Text, 0, "Rich text"},
                       {1, 3, CellType::Text, 0, "  "},      {1, 4, CellType::Text, 0, "em linha & <tags>"},
                       {1, 5, CellType::Text, 0, "fórmula"}, {1, 6, CellType::Number, 1, ""},
                       {1, 7, CellType::Text, 0, "#N/A"},    {1, 8, CellType::Date, 46027.5, ""},
                       {2, 1, CellType::Date, 46027, ""},    {2, 2, CellType::Date, 46027.5, ""},
                       {2, 3, CellType::Number, 46027, ""},  {2, 4, CellType::Number, 46027, ""},
                       {2, 5, CellType::Date, 1.25, ""},     {2, 6, CellType::Number, 7, ""},
                       {2, 7, CellType::Empty, 0, ""},       {2, 8, CellType::Number, -0.0015, ""},
                       {3, 1, CellType::Number, 1, ""}, // addresses left out follow the previous cell
                       {3, 2, CellType::Number, 2, ""},      {3, 5, CellType::Number, 5, ""},
                       {3, 6, CellType::Number, 6, ""},
                   });
    // The fraction of a serial number is the time of day: .5 is noon. H1 holds the same moment as
    // ISO text and has to give the same result.
    EXPECT_EQ(s.cell(2, 2).dateTime(), QDateTime(QDate(2026, 1, 5), QTime(12, 0)));
    EXPECT_EQ(s.cell(1, 8).dateTime(), QDateTime(QDate(2026, 1, 5), QTime(12, 0)));
    EXPECT_FALSE(s.cell(2, 3).date().isValid()); // not a date cell
}

TEST_F(SheetReaderTest, XlsxWorksheetsByPositionPrefixesAnd1904)
{
    // The data carries the prefix itself, since workbookParts() puts it only on the tags it
    // writes. In the second sheet row 3 comes before row 1, and C3 before A3.
    const QList<QByteArray> sheets{
        R"(<x:row r="2"><x:c r="B2" s="1"><x:v>0</x:v></x:c></x:row>)",
        R"(<x:row r="3"><x:c r="C3" t="s"><x:v>0</x:v></x:c><x:c r="A3"><x:v>9</x:v></x:c></x:row><x:row r="1"><x:c r="A1"><x:v>1</x:v></x:c></x:row>)",
        R"(<x:row r="1"><x:c r="A1"><x:v>3</x:v></x:c></x:row>)"};
    // The last two arguments switch on the 1904 date system and the prefix x. Styles and shared
    // strings keep the default namespace, so one file mixes both forms.
    const QString file =
        makeZip(tmp.filePath("prefixed.xlsx"), workbookParts(sheets, kStyles, "<si><t>x</t></si>", true, "x"));
    Workbook wb;
    ASSERT_EQ(wb.open(file), "");
    ASSERT_EQ(wb.sheetCount(), 3); // the chart sheet before the third takes no position
    EXPECT_EQ(wb.sheetName(3), "Folha3");
    Sheet s;
    ASSERT_EQ(wb.readSheet(1, &s), "");
    // In the 1900 system serial 0 is no date at all (see SerialNumbers), so a date1904 setting
    // that got lost would show here.
    EXPECT_EQ(s.cell(2, 2).date(), QDate(1904, 1, 1)); // day 0 of the 1904 system
    ASSERT_EQ(wb.readSheet(2, &s), "");
    EXPECT_EQ(s.cell(3, 3).text, "x");
    EXPECT_EQ(s.cell(3, 1).number, 9); // cells out of order are still found
    EXPECT_EQ(s.cell(1, 1).number, 1);
    ASSERT_EQ(wb.readSheet(3, &s), "");
    EXPECT_EQ(s.cell(1, 1).number, 3);
}

// The read-back helper of the tests resolves shared strings and built-in formats too (the
// writer itself writes inline strings).
TEST_F(SheetReaderTest, ReadBackHelperResolvesSharedStrings)
{
    const QString file = makeZip(
        tmp.filePath("shared.xlsx"),
        workbookParts({R"(<row r="1"><c r="A1" t="s" s="3"><v>1</v></c><c r="B1" s="1"><v>46027</v></c></row>)"},
                      kStyles, R"(<si><t>zero</t></si><si><r><t>um</t></r><r><t> e dois</t></r></si>)"));
    test::XlsxReadBack x(file);
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    // Two entries, although the second consists of two runs: runs are parts of one text and are
    // not counted.
    EXPECT_EQ(x.sharedStringCount(), 2);
    ASSERT_TRUE(x.cell("A1"));
    EXPECT_EQ(x.cell("A1")->value.toStdString(), "um e dois");
    // Style 3 points to format 2 and style 1 to format 14. Neither is spelled out in kStyles, so
    // the helper has to know the codes of built-in formats itself.
    EXPECT_EQ(x.cell("A1")->format.numFmt.toStdString(), "0.00");
    EXPECT_EQ(x.cell("B1")->format.numFmtId, 14);
    EXPECT_EQ(x.cell("B1")->format.numFmt.toStdString(), "mm-dd-yy");
}

TEST(SheetDates, SerialNumbers)
{
    // Serial 60 is a 29 February 1900 that did not exist, so it gives no date, and the numbers on
    // either side are 28 February and 1 March. A fraction is cut off and not rounded: 45351.99 is
    // still 29 February 2024. Zero, negative numbers, NaN and anything past the year 9999 give an
    // invalid date.
    const struct {
        double serial;
        QDate date;
    } cases[] = {{1, {1900, 1, 1}},  {59, {1900, 2, 28}},       {60, {}},
                 {61, {1900, 3, 1}}, {45351.99, {2024, 2, 29}}, {0, {}},
                 {-1, {}},           {2958465, {9999, 12, 31}}, {2958466, {}},
                 {std::nan(""), {}}};
    for (const auto& c : cases)
        EXPECT_EQ(dateOfSerial(c.serial), c.date) << c.serial;
}

// Files past a limit are refused with a message before their cells are loaded.
TEST_F(SheetReaderTest, LimitsRefuseBiggerFiles)
{
    // Twenty rows of two cells make 40 cells. Column B uses only the first shared text, but the
    // table holds two, and it is the table that the limit on texts counts.
    QByteArray rows;
    for (int r = 1; r <= 20; ++r)
        rows += QStringLiteral(R"(<row r="%1"><c r="A%1"><v>%1</v></c><c r="B%1" t="s"><v>0</v></c></row>)")
                    .arg(r)
                    .toUtf8();
    const QString file =
        makeZip(tmp.filePath("limits.xlsx"), workbookParts({rows}, kStyles, R"(<si><t>a</t></si><si><t>b</t></si>)"));
    const QString shown = file;
    struct Case {
        const char* name;
        ReadLimits limits;
        QString message;
    };
    // Each set changes a single limit and keeps the other defaults, so a message can be traced to
    // one cause. Rows, cells and texts are set exactly one below what the file holds: 19, 39 and
    // 1.
    ReadLimits rowsLimit, cellsLimit, stringsLimit, fileLimit, partLimit, totalLimit;
    rowsLimit.rows = 19;
    cellsLimit.cells = 39;
    stringsLimit.sharedStrings = 1;
    fileLimit.fileBytes = 100;
    partLimit.partBytes = 1000;
    totalLimit.totalBytes = 2000;
    // The messages give sizes in whole megabytes, so limits of 100, 1000 and 2000 bytes all show
    // as 0 MB.
    const Case cases[] = {
        {"rows", rowsLimit,
         QString("A planilha \"Folha1\" do arquivo \"%1\" tem mais linhas que o limite de 19.").arg(shown)},
        {"cells", cellsLimit,
         QString("A planilha \"Folha1\" do arquivo \"%1\" tem mais células que o limite de 39.").arg(shown)},
        {"strings", stringsLimit, QString("O arquivo \"%1\" tem mais textos que o limite de 1.").arg(shown)},
        {"file", fileLimit, QString("O arquivo \"%1\" excede o limite de 0 MB de uma planilha.").arg(shown)},
        {"part", partLimit,
         QString("O arquivo \"%1\" descompactado excede o limite de 0 MB de uma planilha.").arg(shown)},
        {"total", totalLimit,
         QString("O arquivo \"%1\" descompactado excede o limite de 0 MB de uma planilha.").arg(shown)},
    };
    for (const auto& c : cases) {
        Workbook wb;
        QString e = wb.open(file, c.limits);
        Sheet s;
        // Some limits are found when the file is opened and others when the sheet is read. The
        // case takes whichever call reports first, and the sheet has to be empty in both.
        if (e.isEmpty())
            e = wb.readSheet(1, &s);
        EXPECT_EQ(e, c.message) << c.name;
        EXPECT_EQ(s.size(), 0) << c.name;
    }
    // Limits equal to the contents are accepted: a limit is the largest number allowed, not the
    // first one refused.
    ReadLimits exact;
    exact.rows = 20;
    exact.cells = 40;
    exact.sharedStrings = 2;
    Workbook wb;
    ASSERT_EQ(wb.open(file, exact), "");
    Sheet s;
    EXPECT_EQ(wb.readSheet(1, &s), "");
    EXPECT_EQ(s.size(), 40);
}

// A small zip whose one part inflates far past the part limit: refused without inflating it.
TEST_F(SheetReaderTest, CompressedBombIsRefused)
{
    auto parts = workbookParts({QByteArray()}, kStyles, "");
    // The last part is the worksheet. It becomes 64 MiB of blanks, which libzip compresses to very
    // little; the size check below makes sure of that before the real test.
    parts.last().second = QByteArray(64 << 20, ' ');
    const QString file = makeZip(tmp.filePath("bomb.xlsx"), parts);
    ASSERT_LT(QFileInfo(file).size(), 1 << 20);
    ReadLimits l;
    l.partBytes = 32 << 20;
    Workbook wb;
    // The file opens, because the oversized part belongs to the sheet and is looked at only by
    // readSheet(). Blanks are no valid XML either, so a message about the size shows that this
    // check came before any parsing.
    ASSERT_EQ(wb.open(file, l), "");
    Sheet s;
    EXPECT_EQ(wb.readSheet(1, &s),
              QString("O arquivo \"%1\" descompactado excede o limite de 32 MB de uma planilha.").arg(file));
}

// The bytes of a worksheet part made on the fly: a head, `count` copies of `unit`, a tail.
struct RepeatedPart {
    QByteArray head, unit, tail;
    qint64 count = 0;
    qint64 at = 0; // bytes given so far

    // The sum is made in 64 bits: four bytes times 60,000,000 are already 240,000,000 for the
    // middle part alone.
    qint64 size() const { return head.size() + unit.size() * count + tail.size(); }

    // libzip calls this with one command at a time, and self is the RepeatedPart given to
    // zip_source_function(). The bytes are asked for only during zip_close(), so that object has
    // to live until then.
    static zip_int64_t callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        auto* p = static_cast<RepeatedPart*>(self);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            // Each opening starts again at the first byte, so the part can be gone through more
            // than once.
            p->at = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            char* out = static_cast<char*>(data);
            zip_int64_t n = 0;
            // Stops when the buffer is full or the part is at its end. At the end no byte is added
            // and the result is 0, which libzip takes as the end of the data.
            while (zip_uint64_t(n) < len && p->at < p->size()) {
                // The position picks the piece: head, repeated middle or tail. In the middle the
                // remainder picks the byte: five bytes past the head with the unit "<c/>" is 5 % 4
                // = 1, the letter c of the second copy.
                const qint64 body = p->unit.size() * p->count;
                char c;
                if (p->at < p->head.size())
                    c = p->head[p->at];
                else if (p->at < p->head.size() + body)
                    c = p->unit[(p->at - p->head.size()) % p->unit.size()];
                else
                    c = p->tail[p->at - p->head.size() - body];
                out[n++] = c;
                ++p->at;
            }
            return n;
        }
        case ZIP_SOURCE_CLOSE:
        // Nothing to release: the object belongs to the test that created it.
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = zip_uint64_t(p->size());
            // Tells libzip that the size is the one field filled in here; the others stay marked
            // as unknown.
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return 2 * sizeof(int);
        case ZIP_SOURCE_SUPPORTS:
            // Lists the commands handled above and ends with -1, which closes the variable
            // argument list. Seeking is not among them, so libzip reads the part from front to
            // back.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
        }
    }
};

// Empty cell and row elements count against the limits as stored ones do: 60 million "<c/>"
// (240 MB of XML in a small file) are refused at once, not read for a minute.
TEST_F(SheetReaderTest, EmptyElementsCountAgainstTheLimits)
{
    auto parts = workbookParts({QByteArray()}, kStyles, "");
    // Takes the worksheet out of the list but keeps its name, so the generated part can be added
    // under the name the workbook refers to.
    const QString sheetPart = parts.takeLast().first;
    const QString file = makeZip(tmp.filePath("vazias.xlsx"), parts);
    RepeatedPart cells{"<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                       "2006/main\"><sheetData><row r=\"1\">",
                       "<c/>", "</row></sheetData></worksheet>", 60000000};
    int err = 0;
    // Opened without ZIP_TRUNCATE, so the parts written by makeZip() stay and the worksheet joins
    // them.
    zip_t* z = zip_open(QFile::encodeName(file).constData(), 0, &err);
    ASSERT_NE(z, nullptr);
    zip_source_t* src = zip_source_function(z, &RepeatedPart::callback, &cells);
    ASSERT_GE(zip_file_add(z, sheetPart.toUtf8().constData(), src, 0), 0);
    zip_int64_t last = zip_name_locate(z, sheetPart.toUtf8().constData(), 0);
    // Level 1 is deflate's fastest, which matters for 240 MB of input. The part is so regular that
    // the file still stays under 2 MiB, as checked below.
    zip_set_file_compression(z, zip_uint64_t(last), ZIP_CM_DEFLATE, 1);
    ASSERT_EQ(zip_close(z), 0);
    ASSERT_LT(QFileInfo(file).size(), 2 << 20);

    // The counter runs on across files, so only the difference between two readings belongs to
    // this sheet.
    const qint64 before = sheet::testing::partBytesRead();
    Workbook wb;
    ASSERT_EQ(wb.open(file), "");
    Sheet s;
    EXPECT_EQ(wb.readSheet(1, &s),
              QString("A planilha \"Folha1\" do arquivo \"%1\" tem mais células que o limite de 2.000.000.").arg(file));
    // It stops at the limit's cell: about 2,000,000 of the part's 60,000,000 elements are read.
    const qint64 read = sheet::testing::partBytesRead() - before;
    // Two million elements of four bytes are 8,000,000 bytes, the least that has to be read to
    // pass the limit. The upper bound adds 1 MiB for the head and for bytes read ahead, far below
    // the 240 million of the whole part.
    EXPECT_GT(read, 2000000LL * 4);
    EXPECT_LT(read, 2000000LL * 4 + (1 << 20));

    // Row elements alike, even when they all name the same row; and stored cells written over one
    // another at the same address.
    ReadLimits few;
    few.rows = 100;
    few.cells = 100;
    // One element more than the limit of 100 in both texts. All rows are named 1 and all cells A1,
    // so a reader that counted different addresses would see just one and accept the file.
    const QByteArray rows = QByteArray(R"(<row r="1"/>)").repeated(101);
    const QByteArray sameCell = "<row r=\"1\">" + QByteArray(R"(<c r="A1"><v>1</v></c>)").repeated(101) + "</row>";
    for (const auto& [data, message] :
         {std::pair{rows, QString("A planilha \"Folha1\" do arquivo \"%1\" tem mais linhas que o limite de 100.")},
          std::pair{sameCell,
                    QString("A planilha \"Folha1\" do arquivo \"%1\" tem mais células que o limite de 100.")}}) {
        const QString small = makeZip(tmp.filePath("repetidas.xlsx"), workbookParts({data}, kStyles, ""));
        Workbook w;
        ASSERT_EQ(w.open(small, few), "");
        Sheet sheet;
        EXPECT_EQ(w.readSheet(1, &sheet), message.arg(small));
    }
}

TEST_F(SheetReaderTest, XlsRefusals)
{
    QByteArray small = test::readFile(sheetFixture("small.xls"));
    const QString truncated = test::writeFile(tmp.filePath("truncated.xls"), small.left(1100));
    // A cell text longer than its record, as a damaged or hostile file has it: refused before the
    // library reads past the record.
    QByteArray longText = small;
    // The text as the file stores it: a length of two bytes, a flag byte and seven characters of
    // two bytes, 2 + 1 + 14 = 17. The size is given because the zeros inside would end an ordinary
    // C string, and the literal is split because D would join the hexadecimal escape before it.
    const QByteArray davila("\x07\x00\x01"
                            "D\0'\0\xc1\0V\0I\0L\0A\0",
                            17);
    const qsizetype at = longText.indexOf(davila);
    ASSERT_GE(at, 0);
    // Changes the low byte of the length from 7 to 255 characters while the record keeps its size,
    // so the text now claims to run past the record's end.
    longText[at] = '\xff';
    const QString overlong = test::writeFile(tmp.filePath("overlong.xls"), longText);
    // The first eight bytes are enough for the file to be taken as an .xls; the filler after them
    // yields the invalid sector size that the message names.
    const QString garbage = test::writeFile(
        tmp.filePath("garbage.xls"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\x7f'));
    const QString cutShort = "A planilha \"Limites\" do arquivo \"%1\" termina antes do seu fim: o arquivo está "
                             "incompleto ou corrompido.";
    const QString corrupt = "A planilha \"%1\" está corrompida ou não pode ser lida: cadeia de setores inválida.";
    const QString tooManyTexts = "O arquivo \"%1\" tem mais textos que o limite de 1.000.000.";
    const QString twoTables = sheetFixture("texts-two-tables.xls");
    // The first table alone: the empty one after it turned into a record no reader takes.
    QByteArray one = test::readFile(twoTables);
    const QByteArray emptyTable("\xFC\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12);
    // The patch below changes the first place where these bytes occur. Were there more than one,
    // it could hit something other than the empty table.
    ASSERT_EQ(one.count(emptyTable), 1);
    one[one.indexOf(emptyTable)] = '\xFF';
    const QString oneTable = test::writeFile(tmp.filePath("uma-tabela.xls"), one);
    const struct {
        QString file;
        QString message;
    } cases[] = {
        {sheetFixture("huge-grid.xls"),
         QString("O arquivo \"%1\" tem mais células que o limite de 2.000.000.").arg(sheetFixture("huge-grid.xls"))},
        {sheetFixture("protected.xls"),
         QString("O arquivo \"%1\" está protegido por senha e não pode ser lido.").arg(sheetFixture("protected.xls"))},
        {sheetFixture("old-undimensioned.xls"),
         QString("O arquivo \"%1\" tem folhas que não podem ser lidas no formato .xls (gráficos ou folhas sem "
                 "dimensões). Salve-o como .xlsx e tente de novo.")
             .arg(sheetFixture("old-undimensioned.xls"))},
        {truncated, QString("A planilha \"%1\" está corrompida ou não pode ser lida: tabela de alocação inválida.")
                        .arg(truncated)},
        {garbage,
         QString("A planilha \"%1\" está corrompida ou não pode ser lida: tamanho de setor inválido.").arg(garbage)},
        {overlong, QString("A planilha \"%1\" está corrompida ou não pode ser lida: texto de célula além do fim do "
                           "registro.")
                       .arg(overlong)},
        // Streams that end before their sheet does, at a record's end or inside one.
        {sheetFixture("limits-cut.xls"), cutShort.arg(sheetFixture("limits-cut.xls"))},
        {sheetFixture("limits-cut-record.xls"), cutShort.arg(sheetFixture("limits-cut-record.xls"))},
        {sheetFixture("old-cut.xls"), QString(cutShort).replace("Limites", "Antiga").arg(sheetFixture("old-cut.xls"))},
        // Chains of sectors that come back to where they started.
        {sheetFixture("loop-directory.xls"), corrupt.arg(sheetFixture("loop-directory.xls"))},
        {sheetFixture("loop-stream.xls"), corrupt.arg(sheetFixture("loop-stream.xls"))},
        // The limit of texts counts every table, an empty one after a full one too.
        {twoTables, tooManyTexts.arg(twoTables)},
        {oneTable, tooManyTexts.arg(oneTable)},
    };
    for (const auto& c : cases) {
        Workbook wb;
        // For .xls files the limits on rows and cells are applied by open(), while for .xlsx files
        // they show up in readSheet(). A refused file leaves no sheets behind.
        EXPECT_EQ(wb.open(c.file).toStdString(), c.message.toStdString());
        EXPECT_EQ(wb.sheetCount(), 0);
    }
    ReadLimits fewRows;
    // The second sheet of this file has 124 rows, so a limit of 100 refuses it, and the message
    // speaks of one of the sheets without its name.
    fewRows.rows = 100;
    Workbook wb;
    EXPECT_EQ(wb.open(sheetFixture("cycles.xls"), fewRows),
              QString("O arquivo \"%1\" tem uma planilha com mais linhas que o limite de 100.")
                  .arg(sheetFixture("cycles.xls")));
    // Records count whatever cell they name: one cell and one row written 3,000 times over.
    const QString repeated = sheetFixture("repeated.xls");
    ReadLimits fewCells;
    // One below the 3,000 records in the file, so the refusal shows that records are counted, not
    // the single cell they all name. The last check opens the same file under the default limits.
    fewCells.cells = 2999;
    EXPECT_EQ(Workbook().open(repeated, fewCells),
              QString("O arquivo \"%1\" tem mais células que o limite de 2.999.").arg(repeated));
    fewRows.rows = 2999;
    EXPECT_EQ(Workbook().open(repeated, fewRows),
              QString("O arquivo \"%1\" tem uma planilha com mais linhas que o limite de 2.999.").arg(repeated));
    EXPECT_EQ(Workbook().open(repeated), "");
}

// A sheet entry that points anywhere but at its sheet: refused, nothing read past the stream.
TEST_F(SheetReaderTest, XlsSheetOffsetIntoNowhere)
{
    const QByteArray small = test::readFile(sheetFixture("small.xls"));
    // The name is looked for with its length and flag byte in front, which tells the sheet's entry
    // from a cell that might hold the same word.
    const qsizetype name = small.indexOf(QByteArray("\x07\x01S\0e\0g\0", 8)); // "Segunda"
    // The four bytes changed below start six bytes before the name: the offset itself and two
    // bytes that follow it. The position has to leave room for them.
    ASSERT_GT(name, 6);
    // The small steps point just past the start of the sheet, so reading would begin off its first
    // record; the large one aims far away from it.
    for (const quint32 delta : {1u, 2u, 3u, 5u, 100000u}) {
        QByteArray bytes = small;
        quint32 offset = 0;
        // Copied with memcpy() because the position in the file need not be aligned for a 32-bit
        // number.
        std::memcpy(&offset, bytes.constData() + name - 6, 4);
        offset += delta;
        std::memcpy(bytes.data() + name - 6, &offset, 4);
        const QString file = test::writeFile(tmp.filePath(QString("desvio%1.xls").arg(delta)), bytes);
        Workbook wb;
        // A wrong offset does not keep the workbook from opening; it is noticed when that sheet is
        // read. The test compares just the start of the message, so the reason given may differ
        // from one step to the next.
        ASSERT_EQ(wb.open(file), "");
        Sheet s;
        EXPECT_TRUE(wb.readSheet(2, &s).startsWith(QString("A planilha \"%1\" está corrompida").arg(file))) << delta;
        EXPECT_EQ(s.size(), 0);
    }
}

TEST_F(SheetReaderTest, WhatIsNotAWorkbook)
{
    const QString text = test::writeFile(tmp.filePath("Ciclos.xls"), "Planilha em texto;1;2\n");
    const QString empty = test::writeFile(tmp.filePath("vazio.xlsx"), "");
    const QString noBook = makeZip(tmp.filePath("nobook.xlsx"), {{"a.txt", "x"}});
    // An intact package whose workbook lists no sheets. Its message differs from the one for a
    // package that lacks the workbook part.
    const QString noSheet = makeZip(tmp.filePath("nosheet.xlsx"), workbookParts({}, kStyles, ""));
    QDir().mkpath(tmp.filePath("pasta.xls"));
    // Four bytes at the start are enough for the file to be taken as a zip, so it is reported as a
    // damaged workbook, whereas plain text and an empty file are reported as no workbook at all.
    const QString notZip =
        test::writeFile(tmp.filePath("falso.xlsx"), QByteArray("PK\x03\x04", 4) + QByteArray(600, 'x'));
    const struct {
        QString file;
        QString message;
    } cases[] = {
        {text, QString("O arquivo \"%1\" não é uma planilha do Excel (.xls ou .xlsx).").arg(text)},
        {empty, QString("O arquivo \"%1\" não é uma planilha do Excel (.xls ou .xlsx).").arg(empty)},
        {tmp.filePath("falta.xls"), QString("O arquivo \"%1\" não existe.").arg(tmp.filePath("falta.xls"))},
        {tmp.filePath("pasta.xls"), QString("\"%1\" não é um arquivo.").arg(tmp.filePath("pasta.xls"))},
        {noBook, QString("A planilha \"%1\" está corrompida ou não pode ser lida: falta a parte \"xl/workbook.xml\".")
                     .arg(noBook)},
        {noSheet, QString("O arquivo \"%1\" não tem nenhuma planilha.").arg(noSheet)},
        {notZip, QString("A planilha \"%1\" está corrompida ou não pode ser lida: não é um arquivo compactado (zip).")
                     .arg(notZip)},
    };
    for (const auto& c : cases) {
        Workbook wb;
        EXPECT_EQ(wb.open(c.file).toStdString(), c.message.toStdString());
        Sheet s;
        // After a failed open() the object counts as not open, and reading from it gives a message
        // of its own.
        EXPECT_EQ(wb.readSheet(1, &s), "A pasta de trabalho não está aberta.");
    }
}

TEST_F(SheetReaderTest, BrokenXlsxPartsAreReported)
{
    // Each case has a single defect: XML that breaks off, an index of 5 in a table of one text, a
    // decimal comma, an address with the digit first, and a word where a date belongs. The last
    // column is what follows the common start of the message.
    const struct {
        const char* name;
        QByteArray data;
        const char* why;
    } cases[] = {
        {"xml", "<row><c", "XML inválido em \"xl/worksheets/s1.xml\" ("},
        {"shared index", R"(<row r="1"><c r="A1" t="s"><v>5</v></c></row>)", "texto compartilhado inexistente (5)."},
        {"number", R"(<row r="1"><c r="A1"><v>1,5</v></c></row>)", "número inválido \"1,5\"."},
        {"reference", R"(<row r="1"><c r="1A"><v>1</v></c></row>)", "endereço de célula inválido \"1A\"."},
        {"date", R"(<row r="1"><c r="A1" t="d"><v>ontem</v></c></row>)", "data inválida \"ontem\"."},
    };
    for (const auto& c : cases) {
        const QString file = makeZip(tmp.filePath(QString("%1.xlsx").arg(c.name)),
                                     workbookParts({c.data}, kStyles, "<si><t>a</t></si>"));
        Workbook wb;
        // Opening succeeds in all five cases, as the defect lies in the worksheet, which
        // readSheet() is the first to go through.
        ASSERT_EQ(wb.open(file), "") << c.name;
        Sheet s;
        // The parser's own words follow an XML error.
        const QString e = wb.readSheet(1, &s);
        const QString expected =
            QString("A planilha \"%1\" está corrompida ou não pode ser lida: %2").arg(file, QString::fromUtf8(c.why));
        // An expected text that ends in an open bracket is only the start of the message, so it is
        // compared as a beginning; the others have to match in full.
        EXPECT_TRUE(expected.endsWith('(') ? e.startsWith(expected) : e == expected) << e.toStdString() << c.name;
    }
}

TEST_F(SheetReaderTest, ReadOnlyFileIsReadAndLeftAlone)
{
    const QString file = tmp.filePath("limites.xls");
    QFile::copy(sheetFixture("small.xls"), file);
    // Sets the mode outright, so the comparison below does not depend on the permissions the copy
    // was given.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    const QByteArray before = test::readFile(file);
    {
        // The block destroys the workbook before the file is looked at again, so a change made
        // while closing would be caught as well.
        Workbook wb;
        ASSERT_EQ(wb.open(file), "");
        Sheet s;
        ASSERT_EQ(wb.readSheet(1, &s), "");
    }
    struct stat st {};
    ::stat(QFile::encodeName(file).constData(), &st);
    // st_mode also holds the file type, so the mask keeps the permission bits alone.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(test::readFile(file), before);
}

} // namespace
