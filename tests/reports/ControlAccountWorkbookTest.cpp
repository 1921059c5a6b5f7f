/*
 * Feeds account balances into a throwaway statement or the index database, has the cost-centre
 * workbooks built from them, and reads the saved spreadsheet back to compare cells, formulas,
 * formats and messages. The fixture keeps one installation for the whole suite, while the
 * statement is emptied and the index summary rows are deleted before each test, so rows must be
 * inserted before a workbook is asked for. Failing runs are judged by the outcome's kind and
 * message and by the sheet folder being empty afterwards. The full-disk case runs in a child
 * process, because its file size limit must not reach the test program itself.
 */
#include "core/Globals.h"
#include "platform/paths/Paths.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"
#include "reports/Workbooks.h"
#include "tests/reports/WorkbookFixture.h"
#include "tests/support/Child.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace qor;
using namespace qor::reports;
using test::XlsxReadBack;

namespace {

// Shared ground of these tests. The installation lives as long as the suite, so extra files that
// one test writes into it remain for the next; the statement, the index rows and the sheet folder
// object are renewed for each test.
class ControlAccountTest : public test::UiTest {
protected:
    static void SetUpTestSuite() { install_ = new test::ReportInstall(test::kLwStatement); }
    static void TearDownTestSuite()
    {
        delete install_;
        install_ = nullptr;
    }
    // The base class goes first, then the statement is made empty and selected. The index database
    // belongs to the shared installation, so its summary rows have to be deleted here, or the
    // month totals of one test would include rows of another.
    void SetUp() override
    {
        test::UiTest::SetUp();
        statement_ = test::emptyStatement(*install_, test::kLwStatement);
        test::ReportInstall::select(test::kLwStatement);
        core::openIndex().exec("DELETE FROM TB_Account_Transactions_Summary3");
    }

    // Account-summary rows of the statement.
    void accounts(const QVector<QVariantMap>& rows)
    {
        // The rows go in under one transaction, which matters for the full-disk test with its 4000
        // rows. Nothing is visible to the workbook's own connection until the commit.
        db::Database d = core::openStatement(statement_);
        db::Transaction t(d);
        for (const QVariantMap& r : rows)
            test::insertRow(d, "TB_Account_Transactions_Summary3", r);
        t.commit();
    }
    // Account-summary rows of the index database: company, account, import date, currency.
    static void indexRows(const QVector<QVariantMap>& rows)
    {
        db::Database d = core::openIndex();
        for (const QVariantMap& r : rows)
            test::insertRow(d, "TB_Account_Transactions_Summary3", r);
    }
    // Makes one index row whose 30-day balance is the given amount in cents; the three other
    // balances are zero and all signs are plus. A total in column B therefore depends on b30
    // alone: "1000" counts as 10.00. The account name is set to "CONTA " plus the number, so that
    // it differs from the number when the list texts are checked.
    static QVariantMap indexRow(const QString& company, const QString& account, const QString& imported,
                                const QString& currency, const QString& b30, const QString& fileType = "LW4410 - Real")
    {
        QVariantMap m = test::accountRow(account, currency, {b30, "0", "0", "0"}, {"+", "+", "+", "+"});
        m.insert("CompanyNumber", company);
        m.insert("DataImportacaoArquivo", imported);
        m.insert("FileTypeName", fileType);
        m.insert("BasicControlAccountName", "CONTA " + account);
        return m;
    }
    // Selects a month of import in the index. For March 2024 the file text becomes
    // "VemlaIndex,CONTA,3,2024,LW4410 - Real", which does not name the company; that is found in
    // the group alone. The file type is fixed here, yet the tests below expect rows of other file
    // types too.
    static Selection group(const QString& company, int month, int year)
    {
        Selection s;
        s.file = QStringLiteral("VemlaIndex,CONTA,%1,%2,LW4410 - Real").arg(month).arg(year);
        s.group = core::StatementGroup{"LW4410 - Real", company, "CONTA", month, year};
        return s;
    }

    static test::ReportInstall* install_;
    QString statement_;
    test::SheetFolder sheets_;
};

test::ReportInstall* ControlAccountTest::install_ = nullptr;

// Checks that a cell exists and has a thin line on its four sides and none across. ASSERT_TRUE
// needs a function returning void, and it leaves this helper, not the test that called it.
void expectBox(const test::XlsxCell* c, const std::string& where)
{
    ASSERT_TRUE(c) << where;
    for (const QString& e :
         {c->format.border.left, c->format.border.top, c->format.border.right, c->format.border.bottom})
        EXPECT_EQ(e, "thin") << where;
    EXPECT_EQ(c->format.border.diagonal, "") << where;
}

} // namespace

// One record: record row 4, empty row 5, totals row 6 summing rows 4 to 5.
TEST_F(ControlAccountTest, OneRecordCellByCell)
{
    // One row covers four cases of amount and sign, stored in cents: 12345 with "-" gives -123.45,
    // zero gives an empty cell, 500 with a blank sign counts as positive 5.00, and 99999999999
    // gives 999999999.99. The account has spaces around it, which must be gone in A4 while its
    // leading zeros stay.
    accounts({test::accountRow(" 0012 ", "986", {"12345", "0", "500", "99999999999"}, {"-", "+", " ", "+"})});
    const WorkbookOutcome o = CentroCustoWorkbook(test::kLwStatement, {});
    ASSERT_EQ(o.kind, WorkbookOutcome::Written) << o.message.toStdString();
    EXPECT_TRUE(test::handOverName(o.path, "PlanilhaCentroCusto")) << o.path.toStdString();
    EXPECT_EQ(QFileInfo(o.path).absolutePath(), sheets_.path());
    // The workbook is the single entry of the folder, so a temporary file left beside it would
    // fail here.
    EXPECT_EQ(sheets_.files(), QStringList{QFileInfo(o.path).fileName()});
    // Zeroed first, so that a failing stat leaves mode 0 and the comparison below fails. The mask
    // drops the file-type bits; what remains must be read and write for the owner and nothing for
    // others.
    struct stat st {};
    ::stat(QFile::encodeName(o.path).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(test::pointerRestored());

    const XlsxReadBack x = test::readBack(o.path);
    ASSERT_EQ(x.sheetCount(), 1);
    const test::XlsxSheet& sh = x.sheet();
    EXPECT_EQ(sh.name, "Planilha1");
    EXPECT_FALSE(sh.gridLines);
    // The title is merged across eleven columns although the table has five. The merge alone
    // creates no cells: A1 and B1 are stored, C1 is not, and so the last used column stays 5.
    EXPECT_EQ(sh.merges, (QStringList{"A1:K1", "B2:E2"}));
    EXPECT_EQ(sh.maxRow, 6);
    EXPECT_EQ(sh.maxColumn, 5);

    // Title.
    const auto* a1 = x.cell("A1");
    ASSERT_TRUE(a1);
    EXPECT_EQ(a1->value, "Sumário por Centro de Custo");
    EXPECT_TRUE(a1->isString());
    EXPECT_EQ(a1->format.font.name, "Calibri");
    EXPECT_EQ(a1->format.font.size, 24);
    EXPECT_TRUE(a1->format.font.bold);
    EXPECT_EQ(a1->format.alignment.horizontal, "center");
    // B1 lies inside the merged title and is stored with the title's font, but without a value or
    // an alignment.
    const auto* b1 = x.cell("B1");
    ASSERT_TRUE(b1);
    EXPECT_FALSE(b1->hasValue);
    EXPECT_EQ(b1->format.font.name, "Calibri");
    EXPECT_EQ(b1->format.font.size, 24);
    EXPECT_TRUE(b1->format.font.bold);
    EXPECT_EQ(b1->format.alignment.horizontal, "");
    EXPECT_FALSE(x.cell("C1"));

    // Group caption.
    EXPECT_FALSE(x.cell("A2"));
    // All four cells of the merged caption are stored with their own box and fill, since the
    // outline of a merged area is drawn from the borders of its single cells. The text stands in
    // B2 alone.
    for (const QString ref : {"B2", "C2", "D2", "E2"}) {
        const auto* c = x.cell(ref);
        expectBox(c, ref.toStdString());
        EXPECT_EQ(c->value, ref == "B2" ? "Débitos em atraso" : "") << ref.toStdString();
        EXPECT_EQ(c->format.fill.pattern, "solid");
        EXPECT_EQ(c->format.fill.fgColor, "FFCCFFCC");
        EXPECT_TRUE(c->format.alignment.wrap);
        EXPECT_EQ(c->format.alignment.horizontal, "center");
        EXPECT_EQ(c->format.alignment.vertical, "center");
        EXPECT_EQ(c->format.font.name, "Calibri"); // the workbook's default
        EXPECT_EQ(c->format.font.size, 11);
        EXPECT_FALSE(c->format.font.bold);
    }

    // Headers and widths.
    EXPECT_EQ(test::rowValues(x, 3, 'E'),
              (QStringList{"Centro de Custo", "30 dias", "60 dias", "90 dias", "120 dias +"}));
    for (const QString ref : {"A3", "B3", "C3", "D3", "E3"}) {
        const auto* c = x.cell(ref);
        expectBox(c, ref.toStdString());
        EXPECT_EQ(c->format.font.name, "VERDANA");
        EXPECT_EQ(c->format.font.size, 8);
        EXPECT_TRUE(c->format.font.bold);
        EXPECT_EQ(c->format.fill.fgColor, "FFFFFF99");
        EXPECT_EQ(c->format.alignment.horizontal, "center");
        EXPECT_EQ(c->format.alignment.vertical, "center");
        EXPECT_TRUE(c->format.alignment.wrap);
    }
    // Stored widths carry the padding the programs add to a width in characters.
    EXPECT_NEAR(sh.widths.value(1), 20.28515625, 1e-6);
    for (int col = 2; col <= 5; ++col)
        EXPECT_NEAR(sh.widths.value(col), 16.140625, 1e-6);
    EXPECT_FALSE(sh.widths.contains(6));

    // The record: the account as text with its zeros, amounts as numbers, a zero left empty.
    const auto* a4 = x.cell("A4");
    expectBox(a4, "A4");
    EXPECT_EQ(a4->value, "0012");
    EXPECT_TRUE(a4->isString());
    // Format 49 is the built-in text format. Together with the string type it keeps a spreadsheet
    // program from turning 0012 into the number 12 when the cell is edited.
    EXPECT_EQ(a4->format.numFmtId, 49);
    const auto* b4 = x.cell("B4");
    expectBox(b4, "B4");
    // A cell without a type attribute is a number in this file format; a string would carry one
    // and would be left out of the sums.
    EXPECT_EQ(b4->type, "");
    EXPECT_DOUBLE_EQ(b4->number(), -123.45);
    EXPECT_EQ(b4->format.numFmtId, 4);
    EXPECT_EQ(b4->format.numFmt, "#,##0.00");
    EXPECT_TRUE(b4->format.alignment.wrap);
    EXPECT_EQ(b4->format.alignment.vertical, "center");
    EXPECT_EQ(b4->format.alignment.horizontal, "");
    // A zero balance leaves the cell without a value, but the cell is still there with its box and
    // number format.
    const auto* c4 = x.cell("C4");
    expectBox(c4, "C4");
    EXPECT_FALSE(c4->hasValue);
    EXPECT_EQ(c4->format.numFmt, "#,##0.00");
    EXPECT_DOUBLE_EQ(x.cell("D4")->number(), 5);
    EXPECT_DOUBLE_EQ(x.cell("E4")->number(), 999999999.99);

    // Row 5 is empty and unformatted.
    for (const QString ref : {"A5", "B5", "C5", "D5", "E5"})
        EXPECT_FALSE(x.cell(ref)) << ref.toStdString();

    // Totals: formulas over rows 4 to 5 with their results.
    const auto* a6 = x.cell("A6");
    expectBox(a6, "A6");
    EXPECT_EQ(a6->value, "Total");
    EXPECT_EQ(a6->format.numFmtId, 0);
    EXPECT_EQ(a6->format.alignment.horizontal, "");
    // The sums take in the empty row 5 as well. C6 shows that a column whose record cell is empty
    // still gets a written total of 0, unlike the record.
    const struct {
        const char* ref;
        const char* formula;
        double result;
    } totals[] = {{"B6", "SUM(B4:B5)", -123.45},
                  {"C6", "SUM(C4:C5)", 0},
                  {"D6", "SUM(D4:D5)", 5},
                  {"E6", "SUM(E4:E5)", 999999999.99}};
    for (const auto& t : totals) {
        const auto* c = x.cell(t.ref);
        expectBox(c, t.ref);
        EXPECT_EQ(c->formula, t.formula) << t.ref;
        // The result is stored next to the formula, so a program that does not recalculate still
        // shows the right total. Both have to agree.
        EXPECT_DOUBLE_EQ(c->number(), t.result) << t.ref;
        EXPECT_EQ(c->format.numFmt, "#,##0.00") << t.ref;
        EXPECT_EQ(c->format.alignment.horizontal, "right") << t.ref;
        EXPECT_EQ(c->format.alignment.vertical, "center") << t.ref;
        EXPECT_TRUE(c->format.alignment.wrap) << t.ref;
    }
    // The empty row has no row element at all, and the others must stand in ascending order.
    EXPECT_EQ(sh.rowOrder, (QStringList{"1", "2", "3", "4", "6"}));
}

// Rows in reais in the database's order, narrowed by the ticked accounts, which match as values.
TEST_F(ControlAccountTest, RowsInReaisNarrowedByTickedAccounts)
{
    // Amounts are 1.00, 9.00, -2.00, 3.00 and 4.00. The 9.00 is in currency 840 and must stay out,
    // while " 986 " with spaces still counts as reais. Two accounts contain quotes, which would
    // break or change the SQL if they were pasted into its text.
    accounts({test::accountRow("0012", "986", {"100", "0", "0", "0"}, {"+", "+", "+", "+"}),
              test::accountRow("USD1", "840", {"900", "0", "0", "0"}, {"+", "+", "+", "+"}),
              test::accountRow("'", " 986 ", {"200", "0", "0", "0"}, {"-", "+", "+", "+"}),
              test::accountRow("'; DROP TABLE x; --", "986", {"300", "0", "0", "0"}, {"+", "+", "+", "+"}),
              test::accountRow("a-10", "986", {"400", "0", "0", "0"}, {"+", "+", "+", "+"})});
    // With nothing ticked the four accounts in reais add up to 1 - 2 + 3 + 4 = 6. The two quoted
    // ones give -2 + 3 = 1. In the last case " A-10 " finds "a-10", so outer spaces and case do
    // not matter, and ticking USD1 does not bring a dollar account back.
    const struct {
        QStringList ticked;
        QStringList listed;
        double total;
    } cases[] = {
        {{}, {"0012", "'", "'; DROP TABLE x; --", "a-10"}, 6},
        {{"'", "'; DROP TABLE x; --"}, {"'", "'; DROP TABLE x; --"}, 1},
        {{" A-10 ", "USD1"}, {"a-10"}, 4},
    };
    for (const auto& c : cases) {
        const WorkbookOutcome o = CentroCustoWorkbook(test::kLwStatement, c.ticked);
        ASSERT_EQ(o.kind, WorkbookOutcome::Written) << o.message.toStdString();
        const XlsxReadBack x = test::readBack(o.path);
        QStringList listed;
        for (int r = 4; r < 4 + c.listed.size(); ++r)
            listed << test::valueAt(x, QStringLiteral("A%1").arg(r));
        EXPECT_EQ(listed, c.listed);
        // Records start at row 4 and one empty row separates them from the totals. Four records
        // fill rows 4 to 7, row 8 is empty, and the totals stand in row 9 with SUM(B4:B8).
        const int totals = 4 + int(c.listed.size()) + 1;
        EXPECT_EQ(test::valueAt(x, QStringLiteral("A%1").arg(totals)), "Total");
        const auto* sum = x.cell(QStringLiteral("B%1").arg(totals));
        ASSERT_TRUE(sum);
        EXPECT_EQ(sum->formula, QStringLiteral("SUM(B4:B%1)").arg(totals - 1));
        EXPECT_DOUBLE_EQ(sum->number(), c.total);
    }
    // The statement is unchanged.
    EXPECT_EQ(core::openStatement(statement_).scalar("SELECT count(*) FROM TB_Account_Transactions_Summary3").toInt(),
              5);
}

// Nothing to report: the message, no file, the pointer untouched.
TEST_F(ControlAccountTest, NothingToReport)
{
    // Account 0013 is in reais, so the statement does have data to report. The two NoData cases
    // below therefore come from the ticked accounts and not from an empty table.
    accounts({test::accountRow("0012", "840", {"100", "0", "0", "0"}, {"+", "+", "+", "+"}),
              test::accountRow("0013", "986", {"100", "0", "0", "0"}, {"+", "+", "+", "+"})});
    const struct {
        QString file;
        QStringList ticked;
        WorkbookOutcome::Kind kind;
    } cases[] = {
        {"", {}, WorkbookOutcome::NoSelection},
        {"   ", {}, WorkbookOutcome::NoSelection},
        {test::kLwStatement, {"0012"}, WorkbookOutcome::NoData}, // in dollars only
        {test::kLwStatement, {"9999"}, WorkbookOutcome::NoData},
    };
    for (const auto& c : cases) {
        const WorkbookOutcome o = CentroCustoWorkbook(c.file, c.ticked);
        EXPECT_EQ(o.kind, c.kind);
        // The two refusals differ in more than the text: a missing selection is shown as critical
        // under its own title, while missing data is plain information with an empty title.
        if (c.kind == WorkbookOutcome::NoSelection) {
            EXPECT_EQ(o.message, "Selecione uma linha na tela de Histórico dos Arquivos Importados");
            EXPECT_EQ(o.style, ui::Critical);
            EXPECT_EQ(o.title, "Sorbela - Vidariziz");
        } else {
            EXPECT_EQ(o.message, "Não a registro para geração do relatório");
            EXPECT_EQ(o.style, ui::Information);
            EXPECT_EQ(o.title, "");
        }
    }
    // A statement without account summaries.
    test::emptyStatement(*install_, test::kLwStatement);
    EXPECT_EQ(CentroCustoWorkbook(test::kLwStatement, {}).kind, WorkbookOutcome::NoData);
    EXPECT_TRUE(sheets_.files().isEmpty());
    EXPECT_TRUE(test::pointerRestored());
}

// An index database of two companies and two months of import.
TEST_F(ControlAccountTest, AccountSummaryGroupListAndWorkbook)
{
    // The amounts double from row to row: 10, 20, 40, 80, 160 and 320 after the division by 100.
    // No two sets of rows have the same sum, so a total below tells exactly which rows were taken.
    indexRows({indexRow("100", "0012", "2024-03-05 10:00:00", "986", "1000"),
               indexRow("100", "0034", "2024-03-20 08:00:00", "840", "2000", "LW4410 - Dólar"),
               indexRow("100", " 0012 ", "2024-04-02 09:00:00", "986", "4000"),
               indexRow("100", "0056", "2024-04-02 09:00:00", "986", "8000"),
               indexRow("200", "0099", "2024-03-07 00:00:00", "986", "16000"),
               indexRow("", "0077", "2024-03-08 00:00:00", "986", "32000")});

    // lstCc: every account the company has, from any month and file type, each once.
    FilterItems items;
    // An empty optional means the list was filled; a value would be the refusal. The month passed
    // here does not narrow the list, as 0056 from April shows, and " 0012 " falls together with
    // "0012" once its spaces are removed.
    ASSERT_FALSE(ControlAccountItems(group("100", 3, 2024), &items).has_value());
    QStringList texts, codes;
    QList<int> data;
    for (const FilterItem& i : items) {
        texts << i.text;
        codes << i.code;
        data << i.datum;
        EXPECT_FALSE(i.checked);
    }
    // Texts and codes are sorted because the order of the list is left open here. The data values
    // are compared unsorted: they number the items by position from 0.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"0012-0012", "0034-0034", "0056-0056"}));
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"0012", "0034", "0056"}));
    EXPECT_EQ(data, (QList<int>{0, 1, 2}));
    // An empty company is taken literally by the list, which offers just the account stored
    // without a company. The workbook further down reads the same empty company as no restriction.
    ASSERT_FALSE(ControlAccountItems(group("", 3, 2024), &items).has_value());
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].text, "0077-0077");
    // The vector still holds 0077 from the call before, so this also checks that the list is
    // cleared when nothing matches.
    ASSERT_FALSE(ControlAccountItems(group("300", 3, 2024), &items).has_value());
    EXPECT_TRUE(items.isEmpty());

    // March of company 100 gives 10 + 20 = 30 and April 40 + 80 = 120. Ticking 0012 in April
    // leaves 40, with the stored " 0012 " matched without its spaces. March without a company
    // gives 10 + 20 + 160 + 320 = 510.
    const struct {
        Selection selection;
        QStringList ticked;
        QStringList listed; // column A of the record rows
        double total;
    } cases[] = {
        // Every currency and file type of the company's month of import.
        {group("100", 3, 2024), {}, {"0012", "0034"}, 30},
        {group("100", 4, 2024), {}, {"0012", "0056"}, 120},
        {group("100", 4, 2024), {"0012"}, {"0012"}, 40},
        // Without a company: every company of that month.
        {group("", 3, 2024), {}, {"0012", "0034", "0099", "0077"}, 510},
    };
    for (const auto& c : cases) {
        const WorkbookOutcome o = CentroCustoGeralWorkbook(c.selection, c.ticked);
        ASSERT_EQ(o.kind, WorkbookOutcome::Written) << o.message.toStdString();
        EXPECT_TRUE(test::handOverName(o.path, "PlanilhaCentroCusto"));
        const XlsxReadBack x = test::readBack(o.path);
        EXPECT_EQ(test::valueAt(x, "A1"), "Sumário por Centro de Custo");
        EXPECT_EQ(test::rowValues(x, 3, 'E'),
                  (QStringList{"Centro de Custo", "30 dias", "60 dias", "90 dias", "120 dias +"}));
        QStringList listed;
        for (int r = 4; r < 4 + c.listed.size(); ++r)
            listed << test::valueAt(x, QStringLiteral("A%1").arg(r));
        EXPECT_EQ(listed, c.listed);
        const int totals = 4 + int(c.listed.size()) + 1;
        EXPECT_EQ(x.sheet().maxRow, totals);
        EXPECT_DOUBLE_EQ(x.cell(QStringLiteral("B%1").arg(totals))->number(), c.total);
    }
    // A ticked account without a row in the month, a month without rows, no group at all.
    EXPECT_EQ(CentroCustoGeralWorkbook(group("100", 3, 2024), {"0056"}).kind, WorkbookOutcome::NoData);
    EXPECT_EQ(CentroCustoGeralWorkbook(group("100", 5, 2024), {}).kind, WorkbookOutcome::NoData);
    // The file text stays filled and only the group is taken away. Both functions must still
    // refuse, so the text alone does not count as a selection.
    Selection none = group("100", 3, 2024);
    none.group.reset();
    EXPECT_EQ(CentroCustoGeralWorkbook(none, {}).kind, WorkbookOutcome::NoSelection);
    EXPECT_EQ(ControlAccountItems(none, &items)->kind, WorkbookOutcome::NoSelection);
}

// Databases that cannot be read: "Erro N. " naming the file, never the key; no workbook.
TEST_F(ControlAccountTest, DatabaseFailures)
{
    const QString key = settings::installationSecret(settings::kModelPassword);
    // This name is never created. The other three files differ in one point each: bytes that are
    // no database, a database under a different password, and one under the right key that lacks
    // the table.
    const QString missing = install_->path("Vemla009_20240310_20240315101010_D_LW.DAT");
    const QString garbage =
        test::writeFile(install_->path("Vemla010_20240310_20240315101010_D_LW.DAT"), QByteArray(8192, 'x'));
    // The table is present in this file, so the key is the sole reason for the failure.
    const QString otherKey = install_->path("Vemla011_20240310_20240315101010_D_LW.DAT");
    {
        db::Database d = db::Database::open(otherKey, db::Key::fromPassword("outra-senha"), db::Mode::Create);
        d.exec("CREATE TABLE TB_Account_Transactions_Summary3 (x)");
    }
    const QString noTable = install_->path("Vemla012_20240310_20240315101010_D_LW.DAT");
    {
        db::Database d = db::Database::open(noTable, core::modelKey(), db::Mode::Create);
        d.exec("CREATE TABLE outra (x)");
    }
    // Garbage and a wrong key share one message, since with either the content cannot be read as a
    // database. The missing table is reported with the engine's own text and its result code 1.
    const struct {
        QString path;
        QString expected;
    } cases[] = {
        {missing, "Erro N. 3024 - Arquivo não encontrado: " + missing},
        {garbage, "Erro N. 3031 - Senha inválida ou arquivo não é um banco de dados: " + garbage},
        {otherKey, "Erro N. 3031 - Senha inválida ou arquivo não é um banco de dados: " + otherKey},
        {noTable, "Erro N. Erro de SQL ou banco de dados ausente. Detalhe: no such table: "
                  "TB_Account_Transactions_Summary3 (SQLite 1) Arquivo: " +
                      noTable},
    };
    for (const auto& c : cases) {
        // The bare file name is passed, yet the messages must give the full path: the workbook
        // routine finds the file in the import folder by itself.
        const WorkbookOutcome o = CentroCustoWorkbook(QFileInfo(c.path).fileName(), {});
        EXPECT_EQ(o.kind, WorkbookOutcome::Failed);
        EXPECT_EQ(o.message, c.expected);
        EXPECT_EQ(o.style, ui::Critical);
        EXPECT_EQ(o.title, "");
        EXPECT_FALSE(o.message.contains(key));
    }

    // Held by a writer past the busy timeout.
    accounts({test::accountRow("0012", "986", {"100", "0", "0", "0"}, {"+", "+", "+", "+"})});
    // The row had to be inserted before this connection takes its exclusive lock, which then shuts
    // out the workbook's reader. The timeout is cut to 200 ms to keep the test short. Code 5 is
    // SQLite's "busy".
    db::Database writer = core::openStatement(statement_);
    writer.exec("BEGIN EXCLUSIVE");
    writer.exec("UPDATE TB_Account_Transactions_Summary3 SET SignIndicator5 = '-'");
    WorkbookOptions quick;
    quick.busyTimeoutMs = 200;
    const WorkbookOutcome held = CentroCustoWorkbook(test::kLwStatement, {}, quick);
    // Released before the checks, so that the lock is gone whatever they find.
    writer.rollback();
    EXPECT_EQ(held.kind, WorkbookOutcome::Failed);
    EXPECT_TRUE(held.message.startsWith("Erro N. ")) << held.message.toStdString();
    EXPECT_TRUE(held.message.contains("(SQLite 5)")) << held.message.toStdString();
    EXPECT_TRUE(held.message.contains(statement_)) << held.message.toStdString();

    EXPECT_TRUE(sheets_.files().isEmpty());
    EXPECT_TRUE(test::pointerRestored());
}

// A balance that is Null or no number: one message at its row, nothing kept.
TEST_F(ControlAccountTest, BalanceThatIsNoNumber)
{
    // Null and a text that is no number have separate error numbers, 94 and 13. An empty string is
    // not Null and falls under 13. The last case has a good balance but a Null sign, and then the
    // message names the sign's column.
    const struct {
        QVariant balance;
        QVariant sign;
        QString expected;
    } cases[] = {
        {QVariant(), "+",
         "Erro N. 94 - Uso inválido de Null: a coluna BasicControlAccountBalanceof60days de conta \"0003\" está "
         "vazia."},
        {"12A45", "+",
         "Erro N. 13 - Tipos incompatíveis: a coluna BasicControlAccountBalanceof60days de conta \"0003\" tem "
         "\"12A45\", que não é um número."},
        {"", "+",
         "Erro N. 13 - Tipos incompatíveis: a coluna BasicControlAccountBalanceof60days de conta \"0003\" tem \"\", "
         "que não é um número."},
        {"100", QVariant(), "Erro N. 94 - Uso inválido de Null: a coluna SignIndicator6 de conta \"0003\" está vazia."},
    };
    for (const auto& c : cases) {
        // Emptied for each case, as the good rows of the case before would otherwise still be
        // there.
        test::emptyStatement(*install_, test::kLwStatement);
        QVector<QVariantMap> rows;
        for (int i = 1; i <= 5; ++i) {
            QVariantMap r =
                test::accountRow(QStringLiteral("000%1").arg(i), "986", {"100", "100", "0", "0"}, {"+", "+", "+", "+"});
            // The third of five rows is the bad one, so good rows come before and after it.
            // Inserting under an existing key replaces the value that accountRow put there.
            if (i == 3) {
                r.insert("BasicControlAccountBalanceof60days", c.balance);
                r.insert("SignIndicator6", c.sign);
            }
            rows << r;
        }
        accounts(rows);
        const WorkbookOutcome o = CentroCustoWorkbook(test::kLwStatement, {});
        EXPECT_EQ(o.kind, WorkbookOutcome::Failed);
        EXPECT_EQ(o.message, c.expected + " Arquivo: " + statement_);
        EXPECT_TRUE(sheets_.files().isEmpty());
        EXPECT_TRUE(test::pointerRestored());
    }
}

// The sheet's rows are the limit; here it is lowered: the refusal, nothing kept.
TEST_F(ControlAccountTest, RowLimitRefusesTheWorkbook)
{
    QVector<QVariantMap> rows;
    for (int i = 0; i < 3; ++i)
        rows << test::accountRow(QString::number(i), "986", {"1", "0", "0", "0"}, {"+", "+", "+", "+"});
    accounts(rows);
    WorkbookOptions o;
    o.rowLimit = 9; // three records, the empty row and the totals: rows 4 to 8
    const WorkbookOutcome fits = CentroCustoWorkbook(test::kLwStatement, {}, o);
    ASSERT_EQ(fits.kind, WorkbookOutcome::Written);
    EXPECT_EQ(test::readBack(fits.path).sheet().maxRow, 8);
    // Taken away so that the empty folder at the end speaks for the refused run alone.
    QFile::remove(fits.path);
    // Row 8 would be needed and 7 are allowed. The message still quotes the full limit of the
    // format, because its text does not depend on the lowered value.
    o.rowLimit = 7;
    const WorkbookOutcome refused = CentroCustoWorkbook(test::kLwStatement, {}, o);
    EXPECT_EQ(refused.kind, WorkbookOutcome::Failed);
    EXPECT_EQ(refused.message, "O relatório excede o limite de 1.048.576 linhas de uma planilha.");
    EXPECT_EQ(refused.style, ui::Critical);
    EXPECT_TRUE(sheets_.files().isEmpty());
}

// The hand-over folder cannot be made: the sheet layer's failure under its number.
TEST_F(ControlAccountTest, FolderThatCannotHoldWorkbooks)
{
    accounts({test::accountRow("0012", "986", {"100", "0", "0", "0"}, {"+", "+", "+", "+"})});
    // A plain file now has the folder's name, so no folder can be created there.
    test::writeFile(sheets_.path(), "a file where the folder goes");
    const WorkbookOutcome o = CentroCustoWorkbook(test::kLwStatement, {});
    EXPECT_EQ(o.kind, WorkbookOutcome::Failed);
    EXPECT_EQ(o.message, QString("Erro N. 1004 - A pasta de planilhas \"%1\" não pode ser criada: existe um arquivo "
                                 "com esse nome.")
                             .arg(sheets_.path()));
    EXPECT_TRUE(test::pointerRestored());
    QFile::remove(sheets_.path());
}

// Run in a child whose files may not grow past a few kilobytes (a full disk).
static int controlAccountWorkbookChild()
{
    // Without this variable the child was not started by its test, and it ends with code 2 before
    // touching an installation.
    const QString app = qEnvironmentVariable("QOR_WORKBOOK_CHILD_APP");
    if (app.isEmpty())
        return 2;
    // The installation and the import folder have to be set before the workbook is asked for,
    // since the statement is given by name and opened with the installation's key.
    platform::setInstallation(app);
    settings::resetInstallationSecrets();
    test::setImportDirectory(qEnvironmentVariable("QOR_WORKBOOK_CHILD_IMPORT"));
    const WorkbookOutcome o = CentroCustoWorkbook(qEnvironmentVariable("QOR_WORKBOOK_CHILD_FILE"), {});
    // The outcome travels as one marked line, "CHILD-RESULT:", the kind as a number, and the
    // message. The exit code is 0 even for a failed workbook, so the parent must read this line.
    std::printf("CHILD-RESULT:%d:%s\n", int(o.kind), o.message.toUtf8().constData());
    std::fflush(stdout);
    return 0;
}
QOR_TEST_CHILD(ControlAccountWorkbookChild, controlAccountWorkbookChild);

TEST_F(ControlAccountTest, DiskFullKeepsNothing)
{
    // 4000 records with differing names and amounts make a workbook well past the 48 KB allowed
    // below.
    QVector<QVariantMap> rows;
    for (int i = 0; i < 4000; ++i)
        rows << test::accountRow(QStringLiteral("CONTA %1").arg(i), "986", {QString::number(i + 1), "7", "8", "9"},
                                 {"+", "-", "+", "+"});
    accounts(rows);
    // Created beforehand, so that writing the workbook is what fails and not making the folder.
    QDir().mkpath(sheets_.path());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_WORKBOOK_CHILD_APP", install_->inst.app());
    env.insert("QOR_WORKBOOK_CHILD_IMPORT", install_->importDir);
    env.insert("QOR_WORKBOOK_CHILD_FILE", test::kLwStatement);
    env.insert("QOR_SHEET_DIR", sheets_.path());
    child.setProcessEnvironment(env);
    // Runs in the new process before the program is loaded, so the parent keeps its own limits;
    // both settings survive the exec. With SIGXFSZ ignored, a write past 49152 bytes returns an
    // error that the program can report, where the signal would end the process.
    child.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r{48 * 1024, 48 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &r);
    });
    test::startChild(child, "ControlAccountWorkbookChild");
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    // The marker is searched for because other output may stand around it. It is 13 characters
    // long, so the text from there to the line end is the kind, a colon and the message.
    const qsizetype at = out.indexOf("CHILD-RESULT:");
    ASSERT_GE(at, 0) << out.toStdString();
    const QString result = out.mid(at + 13).section('\n', 0, 0);
    EXPECT_TRUE(result.startsWith(QString::number(int(WorkbookOutcome::Failed)) +
                                  ":Erro N. 1004 - Não foi possível gravar a planilha"))
        << result.toStdString();
    EXPECT_TRUE(sheets_.files().isEmpty()) << sheets_.files().join(',').toStdString();
}
