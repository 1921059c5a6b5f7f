/*
 * Exercises the workbook writer end to end: a test writes cells through Writer into a temporary
 * folder, closes it, then reads the file back with XlsxReadBack or lists what the folder holds.
 * open, the cell calls and close form one chain. The cell calls return false on failure, error()
 * holds the message, and open and close return an empty string on success. Other tests cover the
 * hand-over folder, whose location comes from the QOR_SHEET_DIR environment variable, and the
 * launching of the finished file. The full-disk case runs in a child process, so its file-size
 * limit does not touch the test run itself.
 */
#include "platform/sheet/SheetWriter.h"
#include "platform/sheet/HandOver.h"
#include "platform/ui/Ui.h"
#include "tests/support/Child.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XlsxReadBack.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

// Readable failures of QString comparisons.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace qor;
using namespace qor::sheet;
using qor::test::XlsxReadBack;

namespace {

// Everything in a folder, hidden files included.
QStringList allFiles(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The mask keeps the permission, setuid, setgid and sticky bits and drops the file type, so the
// result compares directly with 0700 or 0600.
int modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return int(st.st_mode & 07777);
}

// Sets both the access and the modification time back by whole days of 24 hours. For days = 8 that
// is 691200 seconds before now. The widening to time_t comes before the multiplication, so the
// product is not computed in int.
void age(const QString& path, int days)
{
    const time_t t = time(nullptr) - time_t(days) * 24 * 3600;
    utimbuf b{t, t};
    ::utime(QFile::encodeName(path).constData(), &b);
}

// Points QOR_SHEET_DIR at a test folder for the life of the object. The environment belongs to the
// whole process, so the old state has to come back even when an ASSERT leaves the test early,
// which the destructor ensures.
class SheetDirGuard {
public:
    // The old value is read in the initializer list, before the body overwrites it.
    explicit SheetDirGuard(const QString& dir)
        : old_(qgetenv("QOR_SHEET_DIR")), had_(qEnvironmentVariableIsSet("QOR_SHEET_DIR"))
    {
        qputenv("QOR_SHEET_DIR", dir.toUtf8());
    }
    ~SheetDirGuard()
    {
        if (had_)
            qputenv("QOR_SHEET_DIR", old_);
        else
            qunsetenv("QOR_SHEET_DIR");
    }

private:
    QByteArray old_;
    // qgetenv gives an empty array both for an unset variable and for one set to nothing. This
    // flag tells them apart, so that the destructor can unset the variable instead of leaving it
    // empty.
    bool had_;
};

class SheetWriterTest : public qor::test::UiTest {
protected:
    // Each test gets its own folder, removed with the fixture, so a listing of it shows just what
    // that test produced.
    QTemporaryDir tmp;
};

// The shape of a summary workbook: title merged over A:K, a filled caption, headers, typed rows,
// an empty row and a totals row of formulas with their results.
TEST_F(SheetWriterTest, SummarySheetReadsBackCellByCell)
{
    const QString file = tmp.filePath("summary.xlsx");
    Writer w;
    ASSERT_EQ(w.open(file), "");
    Style title;
    title.fontName = "Calibri";
    title.fontSize = 24;
    title.bold = true;
    title.hAlign = HAlign::Center;
    Style caption;
    caption.fill = kPaletteLightGreen;
    caption.box();
    caption.wrap = true;
    caption.hAlign = HAlign::Center;
    caption.vAlign = VAlign::Center;
    // Copies the caption, so borders, wrapping and centring carry over and just the fill and font
    // differ. The amount and total styles below build on the code style in the same way.
    Style header = caption;
    header.fill = kPaletteLightYellow;
    header.fontName = "VERDANA";
    header.fontSize = 8;
    header.bold = true;
    Style code;
    code.box();
    code.wrap = true;
    code.vAlign = VAlign::Center;
    code.numFormat = "@";
    Style amount = code;
    amount.numFormat = "#,##0.00";
    Style total = amount;
    total.hAlign = HAlign::Right;

    const StyleId sTitle = w.style(title), sCaption = w.style(caption), sHeader = w.style(header);
    const StyleId sCode = w.style(code), sAmount = w.style(amount), sTotal = w.style(total);
    // Asking again with an equal style must return the id already given, not a new one.
    EXPECT_EQ(w.style(amount), sAmount); // one format per distinct style

    ASSERT_TRUE(w.text(1, 1, "Sumário por Centro de Custo", sTitle));
    // B1 gets a styled empty cell while C1 to K1 get nothing. The read-back relies on this: B1
    // exists without a value, and C1 does not exist although the merge covers it.
    ASSERT_TRUE(w.blank(1, 2, sTitle));
    ASSERT_TRUE(w.merge(1, 1, 11));
    ASSERT_TRUE(w.text(2, 2, "Débitos em atraso", sCaption));
    // The cells hidden under the merge are written too, so that fill and border are present across
    // B2 to E2 and not just in the first cell.
    for (int c = 3; c <= 5; ++c)
        ASSERT_TRUE(w.blank(2, c, sCaption));
    ASSERT_TRUE(w.merge(2, 2, 5));
    const QStringList headers{"Centro de Custo", "30 dias", "60 dias", "90 dias", "120 dias +"};
    for (int c = 1; c <= 5; ++c)
        ASSERT_TRUE(w.text(3, c, headers[c - 1], sHeader));
    ASSERT_TRUE(w.columnWidth(1, 1, 19.5));
    ASSERT_TRUE(w.columnWidth(2, 5, 15.4));
    // Digits passed to text() must stay text. Stored as a number, 00012 would lose its leading
    // zeros.
    ASSERT_TRUE(w.text(4, 1, "00012", sCode));
    ASSERT_TRUE(w.number(4, 2, -1234.56, sAmount));
    for (int c = 3; c <= 5; ++c)
        ASSERT_TRUE(w.blank(4, c, sAmount));
    // No style is passed here, so the writer has to supply a date format itself. Without one the
    // cell would show a bare serial number.
    ASSERT_TRUE(w.date(5, 7, QDate(2026, 1, 5)));
    ASSERT_TRUE(w.text(6, 1, "Total", sCode));
    // The caller passes the result along with the formula, and the file stores both. Here B4 holds
    // -1234.56 and B5 is empty, so the sum equals B4. The leading equals sign is not part of the
    // stored formula, as the check of B6 shows.
    ASSERT_TRUE(w.formula(6, 2, "=SUM(B4:B5)", -1234.56, sTotal));
    w.showGridLines(false);
    ASSERT_EQ(w.close(), "");
    EXPECT_EQ(w.path(), file);
    // Just the finished workbook may remain. A temporary file left beside it would show up in this
    // listing.
    EXPECT_EQ(allFiles(tmp.path()), QStringList{"summary.xlsx"});

    XlsxReadBack x(file);
    ASSERT_TRUE(x.ok()) << x.error().toStdString();
    ASSERT_EQ(x.sheetCount(), 1);
    const auto& sh = x.sheet();
    EXPECT_EQ(sh.name, "Planilha1");
    EXPECT_FALSE(sh.gridLines);
    // Columns 1 to 11 are A to K, and columns 2 to 5 are B to E.
    EXPECT_EQ(sh.merges, (QStringList{"A1:K1", "B2:E2"}));
    // Stored widths carry the column padding the programs add to a width set in characters.
    EXPECT_NEAR(sh.widths.value(1), 20.28515625, 1e-6);
    // Both expected widths fit the same sum at 7 pixels a character. 15.4 characters make 107.8
    // pixels, rounded to 108, and 5 more give 113. 113 / 7 cut down to a multiple of 1/256 is
    // 16.140625. In the same way 19.5 becomes 142 pixels and 20.28515625.
    EXPECT_NEAR(sh.widths.value(5), 16.140625, 1e-6);
    // The second width call ended at column 5, so column 6 must have no entry of its own.
    EXPECT_FALSE(sh.widths.contains(6));

    const auto* a1 = x.cell("A1");
    ASSERT_TRUE(a1);
    EXPECT_EQ(a1->value, "Sumário por Centro de Custo");
    EXPECT_EQ(a1->type, "inlineStr");
    EXPECT_EQ(a1->format.font.name, "Calibri");
    EXPECT_EQ(a1->format.font.size, 24);
    EXPECT_TRUE(a1->format.font.bold);
    EXPECT_EQ(a1->format.alignment.horizontal, "center");
    ASSERT_TRUE(x.cell("B1"));
    EXPECT_FALSE(x.cell("B1")->hasValue);
    EXPECT_TRUE(x.cell("B1")->format.font.bold);
    EXPECT_FALSE(x.cell("C1"));
    EXPECT_FALSE(x.cell("A2"));

    const auto* b2 = x.cell("B2");
    ASSERT_TRUE(b2);
    EXPECT_EQ(b2->format.fill.pattern, "solid");
    EXPECT_EQ(b2->format.fill.fgColor, "FFCCFFCC");
    EXPECT_TRUE(b2->format.alignment.wrap);
    EXPECT_EQ(b2->format.alignment.vertical, "center");
    // box() has to set all four sides. The diagonal, checked after the loop, stays unset.
    for (const QString& e :
         {b2->format.border.left, b2->format.border.top, b2->format.border.right, b2->format.border.bottom})
        EXPECT_EQ(e, "thin");
    EXPECT_EQ(b2->format.border.diagonal, "");
    EXPECT_EQ(b2->format.font.name, "Calibri"); // the workbook default
    EXPECT_EQ(b2->format.font.size, 11);
    ASSERT_TRUE(x.cell("E2"));
    EXPECT_EQ(x.cell("E2")->format.fill.fgColor, "FFCCFFCC");

    const auto* e3 = x.cell("E3");
    ASSERT_TRUE(e3);
    EXPECT_EQ(e3->value, "120 dias +");
    EXPECT_EQ(e3->format.font.name, "VERDANA");
    EXPECT_EQ(e3->format.font.size, 8);
    EXPECT_EQ(e3->format.fill.fgColor, "FFFFFF99");

    const auto* a4 = x.cell("A4");
    ASSERT_TRUE(a4);
    EXPECT_TRUE(a4->isString());
    EXPECT_EQ(a4->value, "00012");
    // 49 is the built-in number of the text format in the file format, and 4 that of the amount
    // format further down. Built-in formats are referred to by number and need no definition of
    // their own.
    EXPECT_EQ(a4->format.numFmtId, 49);
    EXPECT_EQ(a4->format.numFmt, "@");
    const auto* b4 = x.cell("B4");
    ASSERT_TRUE(b4);
    EXPECT_EQ(b4->type, "");
    EXPECT_DOUBLE_EQ(b4->number(), -1234.56);
    EXPECT_EQ(b4->format.numFmtId, 4);
    EXPECT_EQ(b4->format.numFmt, "#,##0.00");
    EXPECT_FALSE(x.cell("C4")->hasValue);
    EXPECT_EQ(x.cell("C4")->format.numFmt, "#,##0.00");

    const auto* g5 = x.cell("G5");
    ASSERT_TRUE(g5);
    EXPECT_EQ(g5->value, "46027"); // 2026-01-05
    EXPECT_EQ(g5->format.numFmt, "dd/mm/yyyy");
    // Numbers from 164 upwards are for formats a workbook defines itself, and dd/mm/yyyy has to be
    // one of those.
    EXPECT_GE(g5->format.numFmtId, 164);

    const auto* b6 = x.cell("B6");
    ASSERT_TRUE(b6);
    EXPECT_EQ(b6->formula, "SUM(B4:B5)");
    EXPECT_DOUBLE_EQ(b6->number(), -1234.56);
    EXPECT_EQ(b6->format.alignment.horizontal, "right");
    // Rows must stand in the file in ascending order, each of them once.
    EXPECT_EQ(sh.rowOrder, (QStringList{"1", "2", "3", "4", "5", "6"}));
}

TEST_F(SheetWriterTest, EqualStylesShareOneFormat)
{
    const QString file = tmp.filePath("styles.xlsx");
    Writer w;
    ASSERT_EQ(w.open(file, "Dados"), "");
    // Asks for a style 6000 times, though just three distinct ones occur: bold amount, plain
    // amount and the default. A writer that added a format for each request would give a far
    // higher count below.
    for (int r = 1; r <= 2000; ++r) {
        Style s;
        s.bold = r % 2;
        s.numFormat = "#,##0.00";
        ASSERT_TRUE(w.number(r, 1, r, w.style(s)));
        ASSERT_TRUE(w.date(r, 2, QDate(2024, 2, 29).addDays(r), w.style(s)));
        // Same date call as the line above, but with a style that has no number format, so this
        // one falls back to the date format.
        ASSERT_TRUE(w.date(r, 3, QDate(2024, 2, 29), w.style(Style())));
    }
    ASSERT_EQ(w.close(), "");
    XlsxReadBack x(file);
    ASSERT_TRUE(x.ok());
    EXPECT_EQ(x.sheet().name, "Dados");
    // Default, bold and plain amounts, and the date variant of the default style.
    EXPECT_EQ(x.formatCount(), 4);
    EXPECT_EQ(x.cell("B1")->format.numFmt, "#,##0.00"); // a style with a format keeps it
    EXPECT_EQ(x.cell("C2000")->format.numFmt, "dd/mm/yyyy");
}

TEST_F(SheetWriterTest, DatesUseTheSerialNumbersOfSpreadsheets)
{
    const QString file = tmp.filePath("dates.xlsx");
    // The jump from 59 to 61 is deliberate. Spreadsheets count a 29 February 1900 that never
    // existed as day 60, so dates from 1 March 1900 on are one higher than a plain count of days.
    // The first and last rows are the ends of the range.
    const struct {
        QDate date;
        const char* serial;
    } cases[] = {{{1900, 1, 1}, "1"},       {{1900, 2, 28}, "59"},    {{1900, 3, 1}, "61"},
                 {{1999, 12, 31}, "36525"}, {{2024, 2, 29}, "45351"}, {{9999, 12, 31}, "2958465"}};
    Writer w;
    ASSERT_EQ(w.open(file), "");
    int r = 0;
    for (const auto& c : cases)
        ASSERT_TRUE(w.date(++r, 1, c.date));
    ASSERT_EQ(w.close(), "");
    XlsxReadBack x(file);
    r = 0;
    for (const auto& c : cases)
        EXPECT_EQ(x.cell(QStringLiteral("A%1").arg(++r))->value, c.serial) << c.date.toString().toStdString();
}

TEST_F(SheetWriterTest, TextKeepsEveryCharacter)
{
    const QString file = tmp.filePath("text.xlsx");
    // The samples hold what tends to get lost on the way through XML: markup characters, quotes, a
    // character outside the basic plane (two UTF-16 units in a QString), a line break, spaces at
    // both ends, and digits whose leading zeros a number would drop.
    const QStringList texts{"D'ÁVILA & FILHOS <LTDA>", "'; DROP TABLE x; --", "ação ç ü €",
                            "𝄞 fora do plano básico",  "linha 1\nlinha 2",    "  espaços  ",
                            "0001234567890123"};
    Writer w;
    ASSERT_EQ(w.open(file), "");
    for (int i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(w.text(i + 1, 1, texts[i]));
    ASSERT_EQ(w.close(), "");
    XlsxReadBack x(file);
    ASSERT_TRUE(x.ok());
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(x.cell(QStringLiteral("A%1").arg(i + 1))->value, texts[i]);
}

TEST_F(SheetWriterTest, LastRowOfASheetIsWrittenAndTheNextOneRefused)
{
    const QString file = tmp.filePath("limit.xlsx");
    Writer w;
    ASSERT_EQ(w.open(file), "");
    ASSERT_TRUE(w.text(1, 1, "primeira"));
    // Rows may be skipped as long as they ascend, so the test reaches the last row without filling
    // those between.
    ASSERT_TRUE(w.number(kMaxRows, 1, 1));
    EXPECT_FALSE(w.number(kMaxRows + 1, 1, 2));
    EXPECT_EQ(w.error(), kRowLimitMessage);
    // The target cell is within the limits, yet the call must fail: after the first error the
    // writer refuses further cells, and close() reports that first error instead of a later one.
    EXPECT_FALSE(w.text(kMaxRows, 2, "depois da falha"));
    EXPECT_EQ(w.close(), kRowLimitMessage);
    EXPECT_TRUE(allFiles(tmp.path()).isEmpty()); // nothing kept

    // Shows that the last row is itself allowed, and that the path can be used again after the
    // failed attempt.
    Writer ok;
    ASSERT_EQ(ok.open(file), "");
    ASSERT_TRUE(ok.number(kMaxRows, 1, 7));
    ASSERT_EQ(ok.close(), "");
    XlsxReadBack x(file);
    ASSERT_TRUE(x.cell("A1048576"));
    EXPECT_EQ(x.cell("A1048576")->value, "7");
}

// Every misuse fails the workbook with a message and leaves no file behind.
TEST_F(SheetWriterTest, FailuresKeepNothing)
{
    const QString file = tmp.filePath("bad.xlsx");
    // Where a step chains two calls with &&, the first must succeed for the second to run. The
    // expected message belongs to the second call, so an early failure of the first would be
    // noticed.
    const struct {
        const char* name;
        std::function<bool(Writer&)> step;
        const char* message;
    } cases[] = {
        {"row out of order", [](Writer& w) { return w.text(5, 1, "a") && w.text(4, 1, "b"); },
         "A linha 4 da planilha foi escrita depois da linha 5."},
        {"column 0", [](Writer& w) { return w.number(1, 0, 1); },
         "Célula fora dos limites de uma planilha: linha 1, coluna 0."},
        {"column past the last", [](Writer& w) { return w.number(1, kMaxColumns + 1, 1); },
         "Célula fora dos limites de uma planilha: linha 1, coluna 16385."},
        {"row 0", [](Writer& w) { return w.number(0, 1, 1); },
         "Célula fora dos limites de uma planilha: linha 0, coluna 1."},
        {"long text", [](Writer& w) { return w.text(1, 2, QString(kMaxTextLength + 1, 'x')); },
         "O texto da célula B1 excede o limite de 32.767 caracteres de uma célula."},
        {"not a number", [](Writer& w) { return w.number(3, 28, std::nan("")); },
         "Valor numérico inválido na célula AB3."},
        {"infinite result", [](Writer& w) { return w.formula(3, 1, "=1/0", HUGE_VAL); },
         "Fórmula inválida na célula A3."},
        {"date before 1900", [](Writer& w) { return w.date(2, 1, QDate(1899, 12, 31)); },
         "Data fora do intervalo de uma planilha na célula A2."},
        {"invalid date", [](Writer& w) { return w.date(2, 1, QDate()); },
         "Data fora do intervalo de uma planilha na célula A2."},
        {"unknown style", [](Writer& w) { return w.number(1, 1, 1, 42); }, "Estilo de célula desconhecido (42)."},
        {"overlapping merges", [](Writer& w) { return w.merge(1, 1, 3) && w.merge(1, 3, 4); },
         "Mesclagens sobrepostas na linha 1."},
        {"merge of one cell", [](Writer& w) { return w.merge(1, 2, 2); },
         "Mesclagem inválida: linha 1, colunas 2 a 2."},
        {"merge of a finished row", [](Writer& w) { return w.number(3, 1, 1) && w.merge(2, 1, 2); },
         "Mesclagem inválida: linha 2, colunas 1 a 2."},
        {"negative width", [](Writer& w) { return w.columnWidth(1, 2, -1); },
         "Largura de coluna inválida: colunas 1 a 2, largura -1."},
    };
    // A new writer for each case, since a failed one stays failed. The cases share one path, and
    // the folder must be empty after each of them. Messages name cells by letter: column 28 is AB,
    // that is 26 + 2.
    for (const auto& c : cases) {
        Writer w;
        ASSERT_EQ(w.open(file), "") << c.name;
        EXPECT_FALSE(c.step(w)) << c.name;
        EXPECT_EQ(w.error(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(w.close(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_TRUE(allFiles(tmp.path()).isEmpty()) << c.name;
    }
}

// The same writer goes through several refused open() calls, each with its own message, and
// afterwards still takes no cells.
TEST_F(SheetWriterTest, OpenRefusesWhatCannotBeWritten)
{
    test::writeFile(tmp.filePath("plain"), "x");
    QDir().mkpath(tmp.filePath("folder.xlsx"));
    Writer w;
    EXPECT_EQ(
        w.open(tmp.filePath("missing/a.xlsx")),
        QString("Não foi possível gravar a planilha \"%1\": a pasta não existe.").arg(tmp.filePath("missing/a.xlsx")));
    EXPECT_EQ(
        w.open(tmp.filePath("plain/a.xlsx")),
        QString("Não foi possível gravar a planilha \"%1\": a pasta não existe.").arg(tmp.filePath("plain/a.xlsx")));
    EXPECT_EQ(w.open(tmp.filePath("folder.xlsx")),
              QString("Não foi possível gravar a planilha \"%1\": existe uma pasta com esse nome.")
                  .arg(tmp.filePath("folder.xlsx")));
    EXPECT_EQ(w.open(tmp.filePath("b.xlsx"), "a/b"), "Nome de planilha inválido: \"a/b\".");
    EXPECT_FALSE(w.text(1, 1, "x"));
    // The folder named folder.xlsx does not appear because the listing covers files only.
    EXPECT_EQ(allFiles(tmp.path()), QStringList{"plain"});
}

TEST_F(SheetWriterTest, ExplicitPathReplacesTheFileWhenComplete)
{
    // The name has no extension on purpose: an explicit path is used exactly as given.
    const QString file = tmp.filePath("export");
    test::writeFile(file, "old contents");
    Writer w;
    ASSERT_EQ(w.open(file), "");
    ASSERT_TRUE(w.text(1, 1, "novo"));
    EXPECT_EQ(test::readFile(file), "old contents"); // untouched until the workbook is complete
    // The second file is the temporary one, which lies in the same folder as the target until
    // close().
    EXPECT_EQ(allFiles(tmp.path()).size(), 2);
    ASSERT_EQ(w.close(), "");
    EXPECT_EQ(allFiles(tmp.path()), QStringList{"export"});
    XlsxReadBack x(file);
    ASSERT_TRUE(x.ok());
    EXPECT_EQ(x.cell("A1")->value, "novo");

    // A workbook dropped half way leaves the previous file as it was.
    {
        // The block ends without close(), so the destructor has to remove the temporary file and
        // leave the target alone.
        Writer again;
        ASSERT_EQ(again.open(file), "");
        ASSERT_TRUE(again.text(1, 1, "descartado"));
    }
    EXPECT_EQ(allFiles(tmp.path()), QStringList{"export"});
    EXPECT_EQ(XlsxReadBack(file).cell("A1")->value, "novo");
}

TEST_F(SheetWriterTest, HandOverFolderIsOwnerOnlyAndNamesFilesByTime)
{
    const QString dir = tmp.filePath("cache/planilhas");
    SheetDirGuard guard(dir);
    EXPECT_EQ(handOverFolder(), dir);

    Writer w;
    QDateTime before, after;
    // The time in the name is that of openHandOver(), not of close(). If the clock moves to the
    // next second during the call, before no longer predicts the name, so the writer is opened
    // again.
    do { // the name must be foreseeable: start within one second
        before = QDateTime::currentDateTime();
        ASSERT_EQ(w.openHandOver("PlanilhaCentroCusto"), "");
        after = QDateTime::currentDateTime();
    } while (before.toSecsSinceEpoch() != after.toSecsSinceEpoch());
    EXPECT_EQ(modeOf(dir), 0700);
    ASSERT_TRUE(w.text(1, 1, "x"));
    // Another run of the same second already took the plain name.
    const QString taken = dir + '/' + handOverName("PlanilhaCentroCusto", before);
    // The name is taken after the workbook was opened and before it is closed. The writer must
    // therefore look for a free name at the end, and must not overwrite the file it finds there.
    test::writeFile(taken, "other");
    ASSERT_EQ(w.close(), "");
    // The third argument is the number added on a clash: 1 puts -1 before the extension.
    EXPECT_EQ(w.path(), dir + '/' + handOverName("PlanilhaCentroCusto", before, 1));
    EXPECT_EQ(QFileInfo(w.path()).fileName(), "PlanilhaCentroCusto-" + before.toString("yyyyMMdd-HHmmss") + "-1.xlsx");
    EXPECT_EQ(modeOf(w.path()), 0600);
    EXPECT_EQ(test::readFile(taken), "other");
    EXPECT_EQ(allFiles(dir).size(), 2);
    EXPECT_TRUE(XlsxReadBack(w.path()).ok());
}

TEST_F(SheetWriterTest, NextHandOverRemovesOldFilesAndLeftoversOfDeadRuns)
{
    const QString dir = tmp.filePath("planilhas");
    SheetDirGuard guard(dir);
    QDir().mkpath(dir);
    QProcess gone;
    gone.start("true");
    ASSERT_TRUE(gone.waitForFinished());
    // The pid in the name decides the fate of a leftover, so this one has to belong to no running
    // process.
    const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
    const QString deadTemp = QStringLiteral(".Velho.xlsx.planilha-%1.Ab12Cd").arg(deadPid);
    const QString liveTemp = QStringLiteral(".Vivo.xlsx.planilha-1.Zz99zz"); // pid 1 lives
    const QString ownTemp = QStringLiteral(".Meu.xlsx.planilha-%1.Qq11qq").arg(QCoreApplication::applicationPid());
    // Names a living process as well, but the file is made two days old below. A live pid protects
    // a temporary file for a limited time only, since pids are reused.
    const QString staleLiveTemp = QStringLiteral(".Vivo.xlsx.planilha-1.Yy88yy");
    for (const QString& f :
         {QString("Old-20200101-101010.xlsx"), QString("Old-20200101-101010-3.xlsx"),
          QString("Recent-20260101-101010.xlsx"), QString("notes.txt"), deadTemp, liveTemp, ownTemp, staleLiveTemp})
        test::writeFile(dir + '/' + f, "x");
    // The ages lie on both sides of the limit for finished workbooks: 8 and 30 days must go, 6
    // days must stay. The text file stays at 400 days because its name does not have the form of a
    // hand-over workbook.
    age(dir + "/Old-20200101-101010.xlsx", 8);
    age(dir + "/Old-20200101-101010-3.xlsx", 30);
    age(dir + "/Recent-20260101-101010.xlsx", 6);
    age(dir + "/notes.txt", 400);
    age(dir + '/' + staleLiveTemp, 2);

    Writer w;
    ASSERT_EQ(w.openHandOver("Novo"), "");
    ASSERT_EQ(w.close(), "");
    QStringList left = allFiles(dir);
    // The new workbook's name depends on the clock, so it is taken out before the comparison.
    left.removeOne(QFileInfo(w.path()).fileName());
    left.sort();
    QStringList kept{ownTemp, liveTemp, "Recent-20260101-101010.xlsx", "notes.txt"};
    kept.sort();
    EXPECT_EQ(left.join(','), kept.join(','));
}

TEST_F(SheetWriterTest, HandOverFolderThatIsAFileIsReported)
{
    const QString dir = tmp.filePath("planilhas");
    test::writeFile(dir, "not a folder");
    SheetDirGuard guard(dir);
    Writer w;
    EXPECT_EQ(w.openHandOver("X"),
              QString("A pasta de planilhas \"%1\" não pode ser criada: existe um arquivo com esse nome.").arg(dir));
    EXPECT_FALSE(w.text(1, 1, "x"));
    EXPECT_NE(w.close(), "");
}

TEST_F(SheetWriterTest, HandOverOpensTheFileOrSaysWhereItIs)
{
    // Queues the outcome of the next attempt to open a document, so no real program starts.
    ui::testing::queueOpenDocument(true);
    EXPECT_TRUE(HandOver("/tmp/a b/PlanilhaCentroCusto-20260105-143007.xlsx"));
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].kind, "document");
    EXPECT_EQ(ui::testing::shown()[0].text, "/tmp/a b/PlanilhaCentroCusto-20260105-143007.xlsx");

    ui::testing::clear();
    ui::testing::queueOpenDocument(false);
    EXPECT_FALSE(HandOver("/tmp/x.xlsx"));
    // The attempt to open is recorded first and the message second, so the message has index 1.
    ASSERT_EQ(ui::testing::shown().size(), 2);
    EXPECT_EQ(ui::testing::shown()[1].kind, "msgbox");
    EXPECT_EQ(ui::testing::shown()[1].text,
              "A planilha foi gravada em:\n/tmp/x.xlsx\n\nNenhum programa de planilhas abriu o arquivo.");
    EXPECT_EQ(ui::testing::shown()[1].style, ui::Information);
    EXPECT_EQ(ui::testing::shown()[1].title, ui::kAppTitle);
}

// The desktop's launcher as it ends: a stub xdg-open on the PATH that exits with the case's code;
// without one on the PATH nothing can open the file.
TEST_F(SheetWriterTest, HandOverTellsWhereTheFileIsWhenTheLauncherOpensNothing)
{
    const QString workbook = tmp.filePath("pasta com espaço/PlanilhaCentroCusto-20260105-143007.xlsx");
    const QString message =
        "A planilha foi gravada em:\n" + workbook + "\n\nNenhum programa de planilhas abriu o arquivo.";
    struct Case {
        const char* name;
        int exitCode; // -1: no launcher on the PATH
        bool opened;
    };
    for (const Case& c : {Case{"no program for the type", 3, false}, Case{"opened", 0, true},
                          Case{"file missing", 2, false}, Case{"no launcher", -1, false}}) {
        SCOPED_TRACE(c.name);
        const test::StubOpener opener(c.exitCode);
        // The launcher is really run: out of test mode, with no dialogs to show the message.
        ui::testing::clear();
        // With test mode on, the stub would never run. It is switched back on right after the
        // call, before any check can fail.
        ui::testing::enable(false);
        const bool opened = HandOver(workbook);
        ui::testing::enable(true);
        EXPECT_EQ(opened, c.opened);
        // The launcher must get the whole path as a single argument in spite of the spaces in the
        // folder name. Without a launcher there is nothing to read.
        if (c.exitCode >= 0) {
            EXPECT_EQ(test::readFile(opener.given()), (workbook + '\n').toUtf8());
        }
        QStringList messages;
        for (const ui::testing::Shown& s : ui::testing::shown())
            if (s.kind == "msgbox")
                messages << s.text;
        EXPECT_EQ(messages, c.opened ? QStringList() : QStringList{message});
    }
}

// Run in a child process whose files may not grow past a few kilobytes (a full disk).
static int sheetWriterFillsTheDisk()
{
    // The parent passes the target through the environment. The word handover selects the
    // hand-over folder, and any other value is a file path.
    const QString target = qEnvironmentVariable("QOR_SHEET_CHILD_TARGET");
    Writer w;
    QString e = target == "handover" ? w.openHandOver("Cheia") : w.open(target);
    // Stops at the first error, which may come from opening, from a cell or, when data was still
    // buffered, from close() below.
    for (int r = 1; e.isEmpty() && r <= 20000; ++r)
        if (!w.text(r, 1, QStringLiteral("linha %1 com algum texto para encher o disco").arg(r)) || !w.number(r, 2, r))
            e = w.error();
    if (e.isEmpty())
        e = w.close();
    // The marker lets the parent find the result among other output. The exit code is 0 either
    // way, so the text alone carries the outcome.
    std::printf("CHILD-RESULT:%s\n", e.toUtf8().constData());
    return 0;
}
QOR_TEST_CHILD(SheetWriterFillsTheDisk, sheetWriterFillsTheDisk);

TEST_F(SheetWriterTest, DiskFullLeavesNothing)
{
    for (const QString& target : {tmp.filePath("full/out.xlsx"), QString("handover")}) {
        QDir().mkpath(tmp.filePath("full"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QOR_SHEET_CHILD_TARGET", target);
        env.insert("QOR_SHEET_DIR", tmp.filePath("full"));
        child.setProcessEnvironment(env);
        // Runs in the child between fork and exec, so the parent keeps its own limits. Both the
        // limit and the ignored signal survive exec. Without ignoring SIGXFSZ, the first write
        // past 65536 bytes would kill the child instead of failing with an error the writer can
        // report.
        child.setChildProcessModifier([] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit r{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &r);
        });
        test::startChild(child, "SheetWriterFillsTheDisk");
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const qsizetype at = out.indexOf("CHILD-RESULT:");
        ASSERT_GE(at, 0) << out.toStdString();
        // 13 is the length of the marker, and the result runs to the end of that line.
        const QString result = out.mid(at + 13).section('\n', 0, 0);
        EXPECT_TRUE(result.startsWith("Não foi possível gravar a planilha")) << result.toStdString();
        // The system's reason in Portuguese, not the C library's English.
        EXPECT_FALSE(result.contains("File too large") || result.contains("No space")) << result.toStdString();
        EXPECT_TRUE(allFiles(tmp.filePath("full")).isEmpty()) << allFiles(tmp.filePath("full")).join(',').toStdString();
    }
}

} // namespace
