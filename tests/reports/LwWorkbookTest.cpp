/*
 * Fills statements with card members or transactions, builds the spending, overdue and
 * detailed-expense workbooks from them, and compares the files read back with values worked out by
 * hand. Two fixture routines supply the data, and each starts from an emptied statement, so
 * calling either again also undoes what a test changed. Shared helpers check the title, the header
 * row and the look of a record or totals row. The later tests cover filters, progress display,
 * unreadable statements, the row limit and a child process killed in the middle of writing.
 */
#include "core/Globals.h"
#include "platform/paths/Paths.h"
#include "platform/progress/Progress.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"
#include "reports/Queries.h"
#include "reports/Workbooks.h"
#include "tests/reports/WorkbookFixture.h"
#include "tests/support/Child.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cmath>
#include <csignal>

using namespace qor;
using namespace qor::reports;
using test::XlsxReadBack;

namespace {

// The statement most tests use. Its name does not narrow the rows by currency, so members in reais
// and in dollars both appear.
const QString kBoth = QStringLiteral("Vemla005_20240310_20240315101010_D_LW.DAT");
// Fifteen digits stay below 2 to the power 53, so the number survives being stored as a double in
// a spreadsheet cell.
constexpr qint64 kCardAna = 376612345678901;

// The stored width of a column set to `w` characters (the programs add their padding).
double storedWidth(double w)
{
    return std::floor((int(w * 7 + 0.5) + 5) / 7.0 * 256) / 256;
}

// Unlike the account tests, SetUp just selects the statement and puts nothing in it. A test has to
// call summaries or expenses before it builds a workbook, or it meets what an earlier test left in
// the shared installation.
class LwWorkbookTest : public test::UiTest {
protected:
    static void SetUpTestSuite() { install_ = new test::ReportInstall(kBoth); }
    static void TearDownTestSuite()
    {
        delete install_;
        install_ = nullptr;
    }
    void SetUp() override
    {
        test::UiTest::SetUp();
        test::ReportInstall::select(kBoth);
    }

    // Two card members: one in reais with a dollar balance at the rate 530, one cancelled in
    // dollars; the first card has two card-member rows of its company.
    static void summaries(const QString& name)
    {
        // Replaces the statement of that name, so the routine can be called again to get the
        // original two members back.
        const QString p = test::emptyStatement(*install_, name);
        db::Database d = core::openStatement(p);
        // Amounts are padded digits in cents with the sign in a column of its own. ANA gets a
        // balance of -123.45, -10.00 for 30 days, 100.00 in dollars, 50.00 of payments, -20.00 as
        // previous balance and 7.00 of credits. Several texts carry outer spaces and the status is
        // in lower case, to be cleaned up on the way to the sheet.
        test::insertRow(d, "TB_Transactions_Summary2",
                        test::memberRow({{"CardmemberEmbossedName", " ANA SOUZA "},
                                         {"CardMemberAccountNumber", QString::number(kCardAna)},
                                         {"EmployeeID", " F001 "},
                                         {"BasicControlAccountNumber", "0012 "},
                                         {"CardmemberStatusCode", "a2"},
                                         {"CurrencyIndicator", "986"},
                                         {"CardmemberBalance", "000000000012345"},
                                         {"SignIndicator3", "-"},
                                         {"CardmemberBalanceof30days", "000000000001000"},
                                         {"SignIndicator7", "-"},
                                         {"CardmemberBalanceDolar", "000000000010000"},
                                         {"DollarBalanceConversionRateCycleCut", " 530 "},
                                         {"SomaPagamentos", "000000000005000"},
                                         {"PreviousCardmemberBalance", "000000000002000"},
                                         {"SignIndicator4", "-"},
                                         {"CardmemberCredits", "000000000000700"}}));
        // BRUNO's dollar balance is -123.45, his previous one in dollars 5.00, and 3.00 stand at
        // 120 days. Rate and payments are empty strings, which is allowed for these two columns
        // and leaves their cells empty.
        test::insertRow(d, "TB_Transactions_Summary2",
                        test::memberRow({{"CardmemberEmbossedName", "BRUNO D'AVILA"},
                                         {"CardMemberAccountNumber", "000000000012345"},
                                         {"EmployeeID", ""},
                                         {"BasicControlAccountNumber", "A-10"},
                                         {"CardmemberStatusCode", "C2"},
                                         {"CurrencyIndicator", "840"},
                                         {"CardmemberBalanceof120days", "000000000000300"},
                                         {"CardmemberBalanceDolar", "000000000012345"},
                                         {"SignIndicator11", "-"},
                                         {"DollarBalanceConversionRateCycleCut", ""},
                                         {"SomaPagamentos", ""},
                                         {"PreviousCardmemberBalanceDolar", "000000000000500"}}));
        // ANA's card appears under company 10 with two spending cards, so a plain join on the
        // company would list her summary row twice. BRUNO belongs to company 20, and no member
        // belongs to 30.
        d.execScript(R"(
INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoPrinc, CMR_NumCartaoGasto, CMR_NomePortador) VALUES
 (10, 376612345678901, 376612345678901, 'ANA SOUZA'), (10, 376612345678901, 376612345678902, 'ANA ADICIONAL'),
 (20, 12345, 12345, 'BRUNO D''AVILA');
)");
    }

    // Detailed expenses: each of H, I and J, payments in any case, a Null currency, two records
    // that the grouping merges, a card member without transactions.
    static void expenses(const QString& name)
    {
        const QString p = test::emptyStatement(*install_, name);
        // The transactions are chosen by where their amount must land. T1 and T4 have currency 0
        // and go to column H, T4 because its text is just short of a payment text. T2 has currency
        // 1 and goes to I, as does T5 with a Null currency. T3 and T7 are payments and go to J,
        // whatever their currency. The two T5 rows are identical and must come out as one, and
        // CARLA has no transaction at all.
        core::openStatement(p).execScript(R"(
INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp) VALUES
 (10, 376612345678901, 'ACME'), (20, 12345, 'BETA D''OR'), (30, 376600000000003, 'GAMA');
INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoPrinc, CMR_CentroDeCusto, CMR_NumCartaoGasto,
  CMR_ContaCliente, CMR_NomePortador, CMR_RegFunc) VALUES
 (10, 376612345678901, '0012', 376612345678901, 234567, 'ANA SOUZA', '00F1'),
 (20, 12345, 'A-10', 12345, 0, 'BRUNO D''AVILA', NULL),
 (30, 376600000000003, '0012', 376600000000003, 0, 'CARLA', 'F003');
INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa, TRA_SinalTransa, TRA_ValTransa,
  TRA_DescTransa, Transaction_Number, TraDataVencimento) VALUES
 (376612345678901, 0, '2024-03-01 00:00:00', '+', 12345, 'RESTAURANTE', 'T1', '10/03/2024'),
 (376612345678901, 1, '2024-03-02 00:00:00', '-', 5000, 'HOTEL NY', 'T2', '//'),
 (376612345678901, 1, '2024-03-03 00:00:00', '-', 100000, '  pagamento recebido - obrigado  ', 'T3', '10/03/2024'),
 (376612345678901, 0, '2024-03-04 00:00:00', '+', 700, 'PAGAMENTO RECEBIDO', 'T4', '10/03/2024'),
 (376612345678901, NULL, '2024-03-05 00:00:00', ' ', 300, 'TAXA', 'T5', '10/03/2024'),
 (376612345678901, NULL, '2024-03-05 00:00:00', ' ', 300, 'TAXA', 'T5', '10/03/2024'),
 (12345, 0, '2024-03-06 00:00:00', '-', 200, 'X23 CREDITO REFERENTE A CONVERSAO DO SALDO EM DOLAR', 'T7', '10/03/2024');
)");
    }

    // Builds the query the way the program does, from a set of choices, ordered by name. The given
    // names are matched as client account numbers, not as texts. Should the build be refused, the
    // test is marked as failed and an empty query is returned, so the caller still gets an object.
    static core::ReportQuery expenseQuery(const QString& file, const QVariantList& names = {})
    {
        QueryChoices c;
        c.statement = file;
        c.despesas = true;
        c.order = Order::Nome;
        c.nomes = names;
        BuiltQueries q;
        EXPECT_FALSE(BuildQueries(c, &q).refused());
        return q.despesasLW.value_or(core::ReportQuery{});
    }

    static test::ReportInstall* install_;
    test::SheetFolder sheets_;
};

test::ReportInstall* LwWorkbookTest::install_ = nullptr;

// Checks cells A to `last` of a record or totals row. The letters in `centred` and `right` say how
// a column is aligned; a letter in neither must have no horizontal alignment of its own. With
// "BCDE" and "FGHIJK", column A is the one left at the default.
void expectRowBlock(const XlsxReadBack& x, int row, QChar last, const QString& centred, const QString& right,
                    const std::string& what)
{
    for (QChar c = 'A'; c <= last; c = QChar(c.unicode() + 1)) {
        const QString ref = QString(c) + QString::number(row);
        const auto* cell = x.cell(ref);
        ASSERT_TRUE(cell) << what << ' ' << ref.toStdString();
        const auto& f = cell->format;
        EXPECT_TRUE(f.alignment.wrap) << what << ' ' << ref.toStdString();
        EXPECT_EQ(f.alignment.vertical, "center") << what << ' ' << ref.toStdString();
        const QString h = centred.contains(c) ? "center" : right.contains(c) ? "right" : "";
        EXPECT_EQ(f.alignment.horizontal, h) << what << ' ' << ref.toStdString();
        for (const QString& e : {f.border.left, f.border.top, f.border.right, f.border.bottom})
            EXPECT_EQ(e, "thin") << what << ' ' << ref.toStdString();
        EXPECT_EQ(f.fill.pattern, "none") << what << ' ' << ref.toStdString();
        EXPECT_EQ(f.font.name, "Calibri") << what << ' ' << ref.toStdString();
        EXPECT_FALSE(f.font.bold) << what << ' ' << ref.toStdString();
    }
}

// Compares row 3 with the expected headers and the column widths with what storedWidth makes of
// them. Both lists run in parallel, so `widths` needs an entry for each header, and the letter
// arithmetic holds for up to 26 columns. The number format is passed in because it differs: the
// spending sheet formats its headers as amounts, the other two leave them General.
void expectHeaders(const XlsxReadBack& x, const QStringList& headers, const QList<double>& widths,
                   const QString& numFmt)
{
    for (int i = 0; i < headers.size(); ++i) {
        const QString ref = QString(QChar('A' + i)) + "3";
        const auto* c = x.cell(ref);
        ASSERT_TRUE(c) << ref.toStdString();
        EXPECT_EQ(c->value, headers[i]);
        EXPECT_EQ(c->format.font.name, "VERDANA");
        EXPECT_EQ(c->format.font.size, 8);
        EXPECT_TRUE(c->format.font.bold);
        EXPECT_EQ(c->format.fill.fgColor, "FFFFFF99");
        EXPECT_EQ(c->format.alignment.horizontal, "center");
        EXPECT_EQ(c->format.alignment.vertical, "center");
        EXPECT_TRUE(c->format.alignment.wrap);
        EXPECT_EQ(c->format.border.left, "thin");
        EXPECT_EQ(c->format.numFmt, numFmt) << ref.toStdString();
        EXPECT_NEAR(x.sheet().widths.value(i + 1), storedWidth(widths[i]), 1e-6) << ref.toStdString();
    }
    // The column after the last header must have no width of its own, which shows that no further
    // column was set up.
    EXPECT_FALSE(x.sheet().widths.contains(int(headers.size()) + 1));
}

void expectTitle(const XlsxReadBack& x, const QString& title)
{
    const auto* a1 = x.cell("A1");
    ASSERT_TRUE(a1);
    EXPECT_EQ(a1->value, title);
    EXPECT_EQ(a1->format.font.name, "Calibri");
    EXPECT_EQ(a1->format.font.size, 24);
    EXPECT_TRUE(a1->format.font.bold);
    EXPECT_EQ(a1->format.alignment.horizontal, "center");
    ASSERT_TRUE(x.cell("B1"));
    EXPECT_TRUE(x.cell("B1")->format.font.bold);
    EXPECT_EQ(x.sheet().name, "Planilha1");
    EXPECT_FALSE(x.sheet().gridLines);
}

// Gives a run of equal column widths to append to the individual ones.
QList<double> repeated(double w, int n)
{
    QList<double> out;
    for (int i = 0; i < n; ++i)
        out << w;
    return out;
}

} // namespace

TEST_F(LwWorkbookTest, SpendingSummaryCellByCell)
{
    summaries(kBoth);
    const WorkbookOutcome o = SumarioGastosWorkbook(kBoth, {});
    ASSERT_EQ(o.kind, WorkbookOutcome::Written) << o.message.toStdString();
    EXPECT_TRUE(test::handOverName(o.path, "PlanilhaSumarioGastos"));
    EXPECT_TRUE(test::pointerRestored());
    const XlsxReadBack x = test::readBack(o.path);
    expectTitle(x, "Sumário de gastos - Sintético");
    EXPECT_EQ(x.sheet().merges, (QStringList{"A1:K1", "A2:D2", "E2:I2", "J2:L2", "M2:P2", "Q2:R2"}));

    // Captions: filled, centred, boxed, in the default font, not wrapped; S2 untouched.
    const QStringList captions{
        "Dados Cadastrais", "", "", "", "Mês Corrente", "", "",      "", "", "Próximo faturamento", "", "",
        "Atrasos",          "", "", "", "Saldo atual",  "", "<none>"};
    EXPECT_EQ(test::rowValues(x, 2, 'S'), captions);
    for (QChar c = 'A'; c <= 'R'; c = QChar(c.unicode() + 1)) {
        const auto* cell = x.cell(QString(c) + "2");
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->format.fill.fgColor, "FFCCFFCC");
        EXPECT_EQ(cell->format.alignment.horizontal, "center");
        EXPECT_EQ(cell->format.alignment.vertical, "center");
        EXPECT_FALSE(cell->format.alignment.wrap);
        EXPECT_EQ(cell->format.border.top, "thin");
        EXPECT_FALSE(cell->format.font.bold);
    }
    // Five single widths and fourteen equal ones make the nineteen columns A to S.
    expectHeaders(x,
                  {"Nome do associado", "Número do cartão", "Matricula", "Centro de custo", "Status", "Saldo",
                   "Débitos em Dólar", "Conversão Saldo", "Pagamentos", "Reais", "Dólar", "Créditos", "30 dias",
                   "60 dias", "90 dias", "120 dias", "Reais", "Dolár", "Taxa do dólar"},
                  QList<double>{29.4, 18.4, 11.4, 18.4, 10.4} + repeated(18.4, 14), "#,##0.00");

    // The member in reais: a dollar balance converted at 530, F adding the positive stored amounts.
    EXPECT_EQ(test::rowValues(x, 4, 'S'),
              (QStringList{"ANA SOUZA", "376612345678901", "F001", "0012", "Ativo", "133.45", "100", "530", "50", "-20",
                           "", "7", "-10", "", "", "", "170.45", "", "5.3"}));
    // The member cancelled in dollars: no rate, no conversion; I empty; R repeats K.
    EXPECT_EQ(test::rowValues(x, 5, 'S'),
              (QStringList{"BRUNO D'AVILA", "12345", "", "A-10", "Cancelado", "3", "-123.45", "", "", "", "5", "0", "",
                           "", "", "3", "3", "5", ""}));
    for (int r : {4, 5}) {
        expectRowBlock(x, r, 'S', "BCDE", "FGHIJKLMNOPQRS", "record");
        const auto* card = x.cell(QStringLiteral("B%1").arg(r));
        // The card is a number shown with fifteen digits, so 12345 appears as 000000000012345 on
        // the sheet although the cell stores 12345.
        EXPECT_EQ(card->type, "");
        EXPECT_EQ(card->format.numFmt, "000000000000000");
        for (QChar c = 'F'; c <= 'S'; c = QChar(c.unicode() + 1))
            EXPECT_EQ(x.cell(QString(c) + QString::number(r))->format.numFmt, "#,##0.00");
        EXPECT_TRUE(x.cell(QStringLiteral("A%1").arg(r))->isString());
        // The cell holds a formula beside its stored result, so an amount changed by hand in F, I,
        // J or L carries through to Q and on to the total.
        EXPECT_EQ(x.cell(QStringLiteral("Q%1").arg(r))->formula, QStringLiteral("F%1+J%1+L%1+I%1").arg(r));
    }
    EXPECT_EQ(x.cell("C4")->type, "inlineStr"); // registrations stay text

    // The empty row, then the totals: no total under S.
    for (QChar c = 'A'; c <= 'S'; c = QChar(c.unicode() + 1))
        EXPECT_FALSE(x.cell(QString(c) + "6"));
    // Each total adds the two records: 133.45 + 3 = 136.45 in F, 100 - 123.45 = -23.45 in G,
    // 170.45 + 3 = 173.45 in Q. N and O have no amounts in any record and still show 0.
    EXPECT_EQ(test::rowValues(x, 7, 'S'), (QStringList{"Total", "", "", "", "", "136.45", "-23.45", "530", "50", "-20",
                                                       "5", "7", "-10", "0", "0", "3", "173.45", "5", ""}));
    expectRowBlock(x, 7, 'S', "BCDE", "FGHIJKLMNOPQRS", "totals");
    // The totals row has no card, so the fifteen-digit format stops at the records.
    EXPECT_EQ(x.cell("B7")->format.numFmt, "General");
    for (QChar c = 'F'; c <= 'R'; c = QChar(c.unicode() + 1)) {
        const auto* t = x.cell(QString(c) + "7");
        EXPECT_EQ(t->formula, QStringLiteral("SUM(%1:%2)").arg(QString(c) + "4", QString(c) + "6"));
        EXPECT_EQ(t->format.numFmt, "#,##0.00");
    }
    // A sum of exchange rates would mean nothing, so the cell keeps the format and the box but has
    // no formula.
    EXPECT_EQ(x.cell("S7")->formula, "");
    EXPECT_EQ(x.cell("S7")->format.numFmt, "#,##0.00");
    EXPECT_EQ(x.sheet().maxRow, 7);
}

// The file's currency letter, in any case, and the ticked lists narrow the rows; a company lists a
// summary row once however many card-member rows its card has.
TEST_F(LwWorkbookTest, SpendingSummaryFilters)
{
    const QString dollars = test::kLwDollars, reais = test::kLwReais;
    for (const QString& f : {kBoth, dollars, reais})
        summaries(f);
    // The choices are names, cards, cost centres, registrations and companies, in that order.
    // Values within one list widen the result, as companies 20 and 30 do, while different lists
    // must all match: BRUNO with company 10 gives nothing. Card "12345" finds the stored
    // 000000000012345, and "0012" and "F001" find values stored with spaces.
    const struct {
        QString file;
        LwChoices choices;
        QStringList names; // column A of the records
    } cases[] = {
        {kBoth, {}, {"ANA SOUZA", "BRUNO D'AVILA"}},
        {dollars, {}, {"BRUNO D'AVILA"}},
        {reais, {}, {"ANA SOUZA"}},
        {kBoth, {{}, {}, {}, {}, {10}}, {"ANA SOUZA"}},
        {kBoth, {{}, {}, {}, {}, {20, 30}}, {"BRUNO D'AVILA"}},
        {kBoth, {{"ANA SOUZA", "BRUNO D'AVILA"}, {}, {}, {}, {}}, {"ANA SOUZA", "BRUNO D'AVILA"}},
        {kBoth, {{}, {"12345"}, {}, {}, {}}, {"BRUNO D'AVILA"}},
        {kBoth, {{}, {}, {"0012"}, {}, {}}, {"ANA SOUZA"}},
        {kBoth, {{}, {}, {}, {"F001"}, {}}, {"ANA SOUZA"}},
        {kBoth, {{"BRUNO D'AVILA"}, {}, {}, {}, {10}}, {}},
        {kBoth, {{"'; DROP TABLE x; --"}, {}, {}, {}, {}}, {}},
        {dollars, {{}, {}, {}, {}, {10}}, {}},
    };
    for (const auto& c : cases) {
        const WorkbookOutcome o = SumarioGastosWorkbook(c.file, c.choices);
        // No names expected means no workbook at all, so there is nothing to read back.
        if (c.names.isEmpty()) {
            EXPECT_EQ(o.kind, WorkbookOutcome::NoData) << c.file.toStdString();
            continue;
        }
        ASSERT_EQ(o.kind, WorkbookOutcome::Written) << o.message.toStdString();
        const XlsxReadBack x = test::readBack(o.path);
        QStringList names;
        for (int r = 4; r < 4 + c.names.size(); ++r)
            names << test::valueAt(x, QStringLiteral("A%1").arg(r));
        EXPECT_EQ(names, c.names) << c.file.toStdString();
        // Three rows of title, captions and headers, the records, the empty row and the totals:
        // two records end at row 7, one at row 6.
        EXPECT_EQ(x.sheet().maxRow, 5 + c.names.size()) << c.file.toStdString();
    }
    EXPECT_EQ(
        core::openStatement(install_->path(kBoth)).scalar("SELECT count(*) FROM TB_Transactions_Summary2").toInt(), 2);
}

TEST_F(LwWorkbookTest, OverdueBalancesCellByCell)
{
    summaries(kBoth);
    const WorkbookOutcome o = ValoresEmAtrasoWorkbook(kBoth, {});
    ASSERT_EQ(o.kind, WorkbookOutcome::Written) << o.message.toStdString();
    EXPECT_TRUE(test::handOverName(o.path, "PlanilhaValoresEmAtraso"));
    const XlsxReadBack x = test::readBack(o.path);
    expectTitle(x, "Valores em atraso - Sintético");
    EXPECT_EQ(x.sheet().merges, QStringList{"A1:K1"});
    // This workbook has no caption line; the eleven cells of row 2 do not exist.
    EXPECT_EQ(test::rowValues(x, 2, 'K'), QStringList(11, "<none>"));
    expectHeaders(x,
                  {"Nome do associado", "Número do cartão", "Matricula", "Centro de custo", "Status do cartão",
                   "Saldo Atual", "Saldo Em aberto", "Saldo a 30 dias", "Saldo a 60 dias", "Saldo a 90 dias",
                   "Saldo a 120 dias"},
                  QList<double>{29.4, 18.4, 11.4, 18.4, 10.4} + repeated(18.4, 6), "General");
    // The balance keeps its sign here, -123.45, where the spending sheet adds up unsigned amounts
    // to 133.45 for the same member. BRUNO has no balance in reais, so just his 3.00 at 120 days
    // appears.
    EXPECT_EQ(test::rowValues(x, 4, 'K'), (QStringList{"ANA SOUZA", "376612345678901", "F001", "0012", "Ativo",
                                                       "-123.45", "-20", "-10", "", "", ""}));
    EXPECT_EQ(test::rowValues(x, 5, 'K'),
              (QStringList{"BRUNO D'AVILA", "12345", "", "A-10", "Cancelado", "", "", "", "", "", "3"}));
    for (int r : {4, 5}) {
        expectRowBlock(x, r, 'K', "BCDE", "FGHIJK", "record");
        EXPECT_EQ(x.cell(QStringLiteral("B%1").arg(r))->format.numFmt, "000000000000000");
        EXPECT_EQ(x.cell(QStringLiteral("F%1").arg(r))->format.numFmt, "#,##0.00");
        EXPECT_EQ(x.cell(QStringLiteral("A%1").arg(r))->format.numFmt, "General");
    }
    for (QChar c = 'A'; c <= 'K'; c = QChar(c.unicode() + 1))
        EXPECT_FALSE(x.cell(QString(c) + "6"));
    // Columns without any amount still get a total of 0, as in the spending sheet.
    EXPECT_EQ(test::rowValues(x, 7, 'K'),
              (QStringList{"Total para o company", "", "", "", "", "-123.45", "-20", "-10", "0", "0", "3"}));
    expectRowBlock(x, 7, 'K', "BCDE", "FGHIJK", "totals");
    EXPECT_EQ(x.cell("B7")->format.numFmt, "General");
    for (QChar c = 'F'; c <= 'K'; c = QChar(c.unicode() + 1))
        EXPECT_EQ(x.cell(QString(c) + "7")->formula,
                  QStringLiteral("SUM(%1:%2)").arg(QString(c) + "4", QString(c) + "6"));

    // Its four lists filter; the company list plays no part.
    EXPECT_EQ(ValoresEmAtrasoWorkbook(kBoth, {{}, {}, {}, {}, {99}}).kind, WorkbookOutcome::Written);
    // Name and cost centre must both match, which leaves one record in row 4 and the totals in row
    // 6.
    const WorkbookOutcome one = ValoresEmAtrasoWorkbook(kBoth, {{"BRUNO D'AVILA"}, {}, {"A-10"}, {}, {}});
    ASSERT_EQ(one.kind, WorkbookOutcome::Written);
    EXPECT_EQ(test::valueAt(test::readBack(one.path), "A4"), "BRUNO D'AVILA");
    EXPECT_EQ(test::readBack(one.path).sheet().maxRow, 6);
    EXPECT_EQ(ValoresEmAtrasoWorkbook(kBoth, {{"'; DROP TABLE x; --", "'"}, {}, {}, {}, {}}).kind,
              WorkbookOutcome::NoData);
}

// A Null or non-numeric amount of a summary row: one message naming the column and the member.
TEST_F(LwWorkbookTest, SummaryAmountThatIsNoNumber)
{
    // The message may spell a column differently from the table, as with
    // previousCardMemberBalance, so the expected text is given in full. The card is quoted as
    // stored, with its leading zeros.
    const struct {
        const char* column;
        QVariant value;
        QString expected;
    } cases[] = {
        {"CardmemberBalanceof60days", QVariant(),
         "Erro N. 94 - Uso inválido de Null: a coluna CardmemberBalanceof60days de associado \"BRUNO D'AVILA\" "
         "(cartão 000000000012345) está vazia."},
        {"PreviousCardmemberBalance", "1O0",
         "Erro N. 13 - Tipos incompatíveis: a coluna previousCardMemberBalance de associado \"BRUNO D'AVILA\" "
         "(cartão 000000000012345) tem \"1O0\", que não é um número."},
    };
    for (const auto& c : cases) {
        // Filled anew for each case, since the update below spoils BRUNO's row and the next case
        // must find a single bad column.
        summaries(kBoth);
        core::openStatement(install_->path(kBoth))
            .exec(QStringLiteral("UPDATE TB_Transactions_Summary2 SET %1 = ? WHERE CurrencyIndicator = '840'")
                      .arg(c.column),
                  {c.value});
        // Both routines have the same signature and can be called through one pointer. Default
        // arguments do not apply to such a call, so the options are passed explicitly.
        for (auto build : {ValoresEmAtrasoWorkbook, SumarioGastosWorkbook}) {
            const WorkbookOutcome o = build(kBoth, {}, {});
            EXPECT_EQ(o.kind, WorkbookOutcome::Failed);
            EXPECT_EQ(o.message, c.expected + " Arquivo: " + install_->path(kBoth));
            EXPECT_TRUE(sheets_.files().isEmpty());
            EXPECT_TRUE(test::pointerRestored());
        }
    }
    // A rate that is no number is no usable rate.
    summaries(kBoth);
    core::openStatement(install_->path(kBoth))
        .exec("UPDATE TB_Transactions_Summary2 SET DollarBalanceConversionRateCycleCut = 'x'");
    EXPECT_TRUE(SumarioGastosWorkbook(kBoth, {}).message.startsWith(
        "Erro N. 13 - Tipos incompatíveis: a coluna DollarBalanceConversionRateCycleCut"));
}

TEST_F(LwWorkbookTest, DetailedExpensesCellByCell)
{
    expenses(kBoth);
    const WorkbookOutcome o = DespesasDetalhadasWorkbook(kBoth, expenseQuery(kBoth));
    ASSERT_EQ(o.kind, WorkbookOutcome::Written) << o.message.toStdString();
    EXPECT_TRUE(test::handOverName(o.path, "PlanilhaDespesasDetalhadas"));
    EXPECT_TRUE(test::pointerRestored());
    const XlsxReadBack x = test::readBack(o.path);
    expectTitle(x, "Despesas detalhadas");
    EXPECT_EQ(x.sheet().merges, QStringList{"A1:K1"});
    expectHeaders(x,
                  {"Nº do Cartão", "Nome", "Nome da Empresa", "Data", "Descriçao", "Centro de Custo", "Matrícula",
                   "Valor em Reais", "Valor em Moeda Extrangeira", "Pagamentos", "Data Vencimento"},
                  {19.5, 23.4, 20.4, 10.4, 70.4, 15.4, 14.4, 15.4, 15.4, 15.4, 15.4}, "General");

    // Six records (the two equal ones merged, the card member without transactions skipped), in
    // the query's order: by name, then currency.
    QMap<QString, QStringList> byDescription;
    for (int r = 4; r <= 9; ++r) {
        const QStringList v = test::rowValues(x, r, 'K');
        byDescription.insert(v[4], v);
        expectRowBlock(x, r, 'K', "ABCDEFG", "HIJK", "record");
        EXPECT_EQ(x.cell(QStringLiteral("A%1").arg(r))->format.numFmt, "000000000000000");
        for (const char* c : {"H", "I", "J"})
            EXPECT_EQ(x.cell(QStringLiteral("%1%2").arg(c).arg(r))->format.numFmt, "#,##0.00");
        EXPECT_EQ(x.cell(QStringLiteral("D%1").arg(r))->format.numFmt, "dd/mm/yyyy");
    }
    EXPECT_EQ(byDescription.size(), 6);
    const QString ana = QString::number(kCardAna);
    // Dates are day numbers: 45352 is 1 March 2024, and the due date of 10 March is nine more,
    // 45361. The amount of 12345 cents stands in the column for reais.
    EXPECT_EQ(byDescription.value("RESTAURANTE"), (QStringList{ana, "ANA SOUZA", "ACME", "45352", "RESTAURANTE", "0012",
                                                               "00F1", "123.45", "", "", "45361"}));
    // The due date "//" is no date and stays as text instead of failing the workbook. With
    // currency 1 and a minus sign, 5000 becomes -50 in the foreign column.
    EXPECT_EQ(byDescription.value("HOTEL NY"),
              (QStringList{ana, "ANA SOUZA", "ACME", "45353", "HOTEL NY", "0012", "00F1", "", "-50", "", "//"}));
    // The text decides before the currency: this transaction has currency 1 and still goes to the
    // payments. The outer spaces are gone, the lower case is kept.
    EXPECT_EQ(byDescription.value("pagamento recebido - obrigado"),
              (QStringList{ana, "ANA SOUZA", "ACME", "45354", "pagamento recebido - obrigado", "0012", "00F1", "", "",
                           "-1000", "45361"}));
    // Too short for a payment text, so the amount of 7.00 follows its currency into column H.
    EXPECT_EQ(
        byDescription.value("PAGAMENTO RECEBIDO"),
        (QStringList{ana, "ANA SOUZA", "ACME", "45355", "PAGAMENTO RECEBIDO", "0012", "00F1", "7", "", "", "45361"}));
    EXPECT_EQ(byDescription.value("TAXA"),
              (QStringList{ana, "ANA SOUZA", "ACME", "45356", "TAXA", "0012", "00F1", "", "3", "", "45361"}));
    EXPECT_EQ(byDescription.value("X23 CREDITO REFERENTE A CONVERSAO DO SALDO EM DOLAR"),
              (QStringList{"12345", "BRUNO D'AVILA", "BETA D'OR", "45357",
                           "X23 CREDITO REFERENTE A CONVERSAO DO SALDO EM DOLAR", "A-10", "", "", "", "-2", "45361"}));
    // ANA's five records fill rows 4 to 8 and BRUNO's single one follows in row 9.
    EXPECT_EQ(test::valueAt(x, "B4"), "ANA SOUZA");
    EXPECT_EQ(test::valueAt(x, "B9"), "BRUNO D'AVILA");

    for (QChar c = 'A'; c <= 'K'; c = QChar(c.unicode() + 1))
        EXPECT_FALSE(x.cell(QString(c) + "10"));
    EXPECT_EQ(test::rowValues(x, 11, 'K'),
              (QStringList{"Total", "", "", "", "", "", "", "130.45", "-47", "-1002", ""}));
    expectRowBlock(x, 11, 'K', "BCDE", "FGHIJK", "totals");
    for (const char* c : {"H", "I", "J"})
        EXPECT_EQ(x.cell(QStringLiteral("%1%2").arg(c).arg(11))->formula,
                  QStringLiteral("SUM(%1%2:%1%3)").arg(c).arg(4).arg(10));
    for (const char* c : {"F", "G", "H", "K"})
        EXPECT_EQ(x.cell(QStringLiteral("%1%2").arg(c).arg(11))->format.numFmt, "#,##0.00");
    EXPECT_EQ(x.cell("A11")->format.numFmt, "General");
    EXPECT_EQ(x.sheet().maxRow, 11);
}

// A workbook shows the progress window as the other long routines do: opened with the workbook's
// name, moved to 100% by the rows written, closed at the end.
TEST_F(LwWorkbookTest, DetailedExpensesShowTheirProgress)
{
    // Stands in for the progress window and records what it is told. It registers itself when
    // created and unregisters when destroyed, so a failed assertion that leaves the test early
    // does not leave the progress code with a pointer to a dead object.
    struct Recorder : progress::ProgressView {
        Recorder() { progress::SetProgressView(this); }
        ~Recorder() override { progress::SetProgressView(nullptr); }
        int opens = 0, closes = 0, last = -1, shown = 0;
        QStringList statuses, events;
        void opened() override
        {
            ++opens;
            events << "aberta";
        }
        void closed() override { ++closes; }
        void showValue(const progress::ProgressState& s) override
        {
            last = s.value;
            ++shown;
            // Just the start of the run is kept in `events`; after four entries further values
            // would bury the order that is checked below.
            if (events.size() < 4)
                events << QStringLiteral("%1-%2").arg(s.minimum).arg(s.maximum);
        }
        void setCaption(const QString&) override {}
        void setStatus(const QString& t) override { statuses << t; }
        void setFile(const QString& t) override
        {
            if (events.size() < 4)
                events << t;
        }
        void setLetter(int, const QString&) override {}
        void toFront() override {}
        void yield() override {}
        void holdComplete() override {}
    } recorder;
    expenses(kBoth);
    const WorkbookOutcome o = DespesasDetalhadasWorkbook(kBoth, expenseQuery(kBoth));
    ASSERT_EQ(o.kind, WorkbookOutcome::Written) << o.message.toStdString();
    EXPECT_GE(recorder.opens, 1);
    EXPECT_EQ(recorder.statuses.value(0), "Gerando Planilha Despesas detalhadas");
    // Shown before the query runs, its bar a moving one until the rows are counted.
    EXPECT_EQ(recorder.events.mid(0, 4), QStringList({"aberta", "0-0", "Lendo os dados... AGUARDE...", "0-100"}));
    EXPECT_GE(recorder.last, 80); // the merged and skipped rows never reach the count
    // Leaves room for one call per percent from 0 to 100, which is 101, and one for the range
    // without an end. A call for each row of a long statement would go past this.
    EXPECT_LE(recorder.shown, 102);
    EXPECT_FALSE(progress::CurrentProgress().open);
}

TEST_F(LwWorkbookTest, PaymentTexts)
{
    // Case and outer spaces are ignored, but the text in between must match in full. A shorter
    // beginning, a doubled inner space or the conversion text without its "X23" is no payment.
    const struct {
        const char* description;
        bool payment;
    } cases[] = {
        {"  pagamento recebido - obrigado ", true},
        {"PAGAMENTO RECEBIDO", false},
        {"COMPRA PAGAMENTO ATRAVES DE DEBITO EM CONTA", true},
        {"credito referente a alocacao de pagamentos", true},
        {"DEBITO REFERENTE A ALOCACAO DE PAGAMENTOS", true},
        {"X23 CREDITO REFERENTE A CONVERSAO DO SALDO EM DOLAR", true},
        {"CREDITO REFERENTE A CONVERSAO DO SALDO EM DOLAR", false},
        {"PAGAMENTO  RECEBIDO - OBRIGADO", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPayment(QString::fromUtf8(c.description)), c.payment) << c.description;
}

// The ticked names reach the query as values; a Null amount of a transaction is one message.
TEST_F(LwWorkbookTest, DetailedExpensesFiltersAndFailures)
{
    expenses(kBoth);
    // BRUNO is the member without a registration. His client account changes from 0 to 7, so that
    // 7 picks him and 0 picks CARLA alone further down.
    core::openStatement(install_->path(kBoth))
        .exec("UPDATE CMR_CardMember SET CMR_ContaCliente = 7 WHERE CMR_RegFunc IS NULL");
    const core::ReportQuery q = expenseQuery(kBoth, {7});
    // Kept to check that running the query leaves its text as it was, with the ticked value still
    // held apart from it.
    const QString sql = q.sql;
    const WorkbookOutcome o = DespesasDetalhadasWorkbook(kBoth, q);
    ASSERT_EQ(o.kind, WorkbookOutcome::Written) << o.message.toStdString();
    EXPECT_EQ(q.sql, sql);
    EXPECT_EQ(test::valueAt(test::readBack(o.path), "B4"), "BRUNO D'AVILA");
    EXPECT_EQ(test::readBack(o.path).sheet().maxRow, 6);

    // Only the card member without transactions: a workbook without records.
    const WorkbookOutcome none = DespesasDetalhadasWorkbook(kBoth, expenseQuery(kBoth, {0}));
    ASSERT_EQ(none.kind, WorkbookOutcome::Written);
    EXPECT_EQ(test::rowValues(test::readBack(none.path), 5, 'J'),
              (QStringList{"Total", "", "", "", "", "", "", "0", "0", "0"}));

    // The query is built without names this time, so BRUNO's T7 is reached after ANA's good
    // records, and the message identifies it by card number.
    core::openStatement(install_->path(kBoth))
        .exec("UPDATE TRA_Transacao SET TRA_ValTransa = NULL WHERE Transaction_Number = 'T7'");
    const WorkbookOutcome failed = DespesasDetalhadasWorkbook(kBoth, expenseQuery(kBoth));
    EXPECT_EQ(failed.kind, WorkbookOutcome::Failed);
    EXPECT_EQ(failed.message, "Erro N. 94 - Uso inválido de Null: a coluna TRA_ValTransa de cartão 12345 está vazia. "
                              "Arquivo: " +
                                  install_->path(kBoth));
    // A query the engine refuses.
    core::openStatement(install_->path(kBoth)).exec("DROP TABLE TRA_Transacao");
    const WorkbookOutcome refused = DespesasDetalhadasWorkbook(kBoth, q);
    EXPECT_EQ(refused.kind, WorkbookOutcome::Failed);
    EXPECT_TRUE(refused.message.startsWith("Erro N. Erro de SQL ou banco de dados ausente. Detalhe: no such table: "
                                           "TRA_Transacao (SQLite 1)"))
        << refused.message.toStdString();
    EXPECT_TRUE(test::pointerRestored());
}

// Statements that cannot be read, for the three LW workbooks: the message, no file.
TEST_F(LwWorkbookTest, StatementFailures)
{
    const QString missing = QStringLiteral("Vemla020_20240310_20240315101010_D_LW.DAT");
    const QString corrupt = QStringLiteral("Vemla021_20240310_20240315101010_D_LW.DAT");
    expenses(corrupt);
    summaries(corrupt);
    {
        QFile f(install_->path(corrupt));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        // The first 4096 bytes stay intact, and each later stretch of that size gets 64 bytes
        // overwritten from its offset 100. Where the damage is met depends on the query, so the
        // expected message is given no further than its start.
        for (qint64 at = 4096; at < size; at += 4096) {
            f.seek(at + 100);
            f.write(QByteArray(64, '\x5a'));
        }
    }
    summaries(kBoth);
    // Held open through the whole loop below, so each of the three routines meets the lock. The
    // short timeout applies to every one of those calls, which keeps the waiting down.
    db::Database writer = core::openStatement(install_->path(kBoth));
    writer.exec("BEGIN EXCLUSIVE");
    writer.exec("UPDATE TB_Transactions_Summary2 SET SignIndicator3 = '+'");
    WorkbookOptions quick;
    quick.busyTimeoutMs = 200;
    const struct {
        QString file;
        QString starts;
    } cases[] = {
        {missing, "Erro N. 3024 - Arquivo não encontrado: " + install_->path(missing)},
        {corrupt, "Erro N. "},
        {kBoth, "Erro N. Não foi possível abrir o banco de dados " + install_->path(kBoth)},
    };
    for (const auto& c : cases) {
        // Three files times three routines. Building the expense query needs no readable
        // statement, as it succeeds even for the missing one, so the failure comes from the
        // workbook routine.
        for (int k = 0; k < 3; ++k) {
            const WorkbookOutcome o = k == 0   ? SumarioGastosWorkbook(c.file, {}, quick)
                                      : k == 1 ? ValoresEmAtrasoWorkbook(c.file, {}, quick)
                                               : DespesasDetalhadasWorkbook(c.file, expenseQuery(c.file), quick);
            EXPECT_EQ(o.kind, WorkbookOutcome::Failed) << c.file.toStdString() << ' ' << k;
            EXPECT_TRUE(o.message.startsWith(c.starts)) << o.message.toStdString();
            EXPECT_TRUE(o.message.contains(install_->path(c.file))) << o.message.toStdString();
        }
    }
    writer.rollback();
    // A file written by another key.
    {
        // The name was used above as a missing file and now becomes a real one under another
        // password. The table exists in it, which leaves the key as the cause.
        QFile::remove(install_->path(missing));
        db::Database d = db::Database::open(install_->path(missing), db::Key::fromPassword("outra"), db::Mode::Create);
        d.exec("CREATE TABLE TB_Transactions_Summary2 (x)");
    }
    EXPECT_EQ(SumarioGastosWorkbook(missing, {}).message,
              "Erro N. 3031 - Senha inválida ou arquivo não é um banco de dados: " + install_->path(missing));
    EXPECT_TRUE(sheets_.files().isEmpty());
    EXPECT_TRUE(test::pointerRestored());
}

TEST_F(LwWorkbookTest, RowLimitKeepsNothing)
{
    expenses(kBoth);
    WorkbookOptions o;
    // Records take rows 4 to 9, row 10 is empty and the totals need row 11. The limit counts the
    // last usable row: 10 is refused and 11, set below, is enough.
    o.rowLimit = 10; // six records need rows 4 to 11
    const WorkbookOutcome refused = DespesasDetalhadasWorkbook(kBoth, expenseQuery(kBoth), o);
    EXPECT_EQ(refused.kind, WorkbookOutcome::Failed);
    EXPECT_EQ(refused.message, "O relatório excede o limite de 1.048.576 linhas de uma planilha.");
    EXPECT_TRUE(sheets_.files().isEmpty());
    o.rowLimit = 11;
    EXPECT_EQ(DespesasDetalhadasWorkbook(kBoth, expenseQuery(kBoth), o).kind, WorkbookOutcome::Written);
}

// Run in a child that the test kills while it writes.
static int lwWorkbookChild()
{
    const QString app = qEnvironmentVariable("QOR_WORKBOOK_CHILD_APP");
    if (app.isEmpty())
        return 2;
    platform::setInstallation(app);
    settings::resetInstallationSecrets();
    test::setImportDirectory(qEnvironmentVariable("QOR_WORKBOOK_CHILD_IMPORT"));
    const QString file = qEnvironmentVariable("QOR_WORKBOOK_CHILD_FILE");
    // The parent hands over the finished SQL text without any bound values. That works because its
    // query has no ticked names.
    core::ReportQuery q;
    q.sql = qEnvironmentVariable("QOR_WORKBOOK_CHILD_SQL");
    // The outcome is not reported, as the child is meant to be killed before this call returns.
    DespesasDetalhadasWorkbook(file, q);
    return 0;
}
QOR_TEST_CHILD(LwWorkbookChild, lwWorkbookChild);

TEST_F(LwWorkbookTest, KilledRunLeavesNothingTheNextRunKeeps)
{
    expenses(kBoth);
    // Many transactions, so that the child is still writing when it is killed.
    core::openStatement(install_->path(kBoth))
        .exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
              "INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa, TRA_SinalTransa, "
              "TRA_ValTransa, TRA_DescTransa, Transaction_Number, TraDataVencimento) "
              "SELECT 376612345678901, i % 2, '2024-03-01 00:00:00', '+', i, 'COMPRA ' || i, 'N' || i, '10/03/2024' "
              "FROM n");
    const core::ReportQuery q = expenseQuery(kBoth);
    QDir().mkpath(sheets_.path());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_WORKBOOK_CHILD_APP", install_->inst.app());
    env.insert("QOR_WORKBOOK_CHILD_IMPORT", install_->importDir);
    env.insert("QOR_WORKBOOK_CHILD_FILE", kBoth);
    env.insert("QOR_WORKBOOK_CHILD_SQL", q.sql);
    // Sends the child's workbook to the folder this test watches.
    env.insert("QOR_SHEET_DIR", sheets_.path());
    child.setProcessEnvironment(env);
    test::startChild(child, "LwWorkbookChild");
    ASSERT_TRUE(child.waitForStarted());
    // Killed a while after its temporary file appeared, while the rows stream.
    QElapsedTimer t;
    t.start();
    bool writing = false;
    while (!writing && t.elapsed() < 60000 && child.state() == QProcess::Running) {
        for (const QString& f : sheets_.files())
            writing = writing || f.contains(".planilha-");
        if (!writing)
            QThread::msleep(2);
    }
    // A little longer, so that the kill falls among the rows and not right at the creation of the
    // file.
    QThread::msleep(100);
    ASSERT_TRUE(writing && child.state() == QProcess::Running) << "the child ended before it was killed";
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));
    // SIGKILL cannot be caught, so the child had no chance to clean up. Its temporary file must
    // still be here; an empty folder would mean the test had not hit the moment it is about.
    const QStringList left = sheets_.files();
    ASSERT_FALSE(left.isEmpty());
    for (const QString& f : left)
        EXPECT_TRUE(f.startsWith('.') && f.contains(".planilha-")) << f.toStdString(); // nothing at a final name

    // The next run removes the leftovers and keeps its own workbook.
    core::openStatement(install_->path(kBoth)).exec("DELETE FROM TRA_Transacao WHERE Transaction_Number LIKE 'N%'");
    const WorkbookOutcome o = DespesasDetalhadasWorkbook(kBoth, q);
    ASSERT_EQ(o.kind, WorkbookOutcome::Written) << o.message.toStdString();
    // One entry in the folder proves both halves: the dead child's file is gone and the new
    // workbook stands under its final name.
    EXPECT_EQ(sheets_.files(), QStringList{QFileInfo(o.path).fileName()});
    EXPECT_EQ(test::readBack(o.path).sheet().maxRow, 11);
}
