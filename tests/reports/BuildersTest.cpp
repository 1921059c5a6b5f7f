/*
 * Drives the report builders from choices to finished rows. Choices pass through BuildQueries to
 * give a query, BuildReport runs it against the statement and fills a table in the report
 * database, and the tests compare the Outcome and the rows read back as text. One installation
 * serves the whole suite, and the setup here rewrites only the statement, so a test that moves a
 * template or the report database must put it back. The last test builds in a forked child,
 * because it lowers a limit that holds for the whole process.
 */
#include "reports/Builders.h"
#include "tests/reports/ReportFixture.h"

#include <QDir>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qor;
using namespace qor::reports;

namespace {

// Shares one installation among the tests and supplies the ready-made queries and direct SQL they
// use to shape the statement.
class BuildersTest : public test::UiTest {
protected:
    // Runs once before the first test object exists, which fx_ relies on.
    static void SetUpTestSuite() { fixture_ = new test::ReportInstall; }
    static void TearDownTestSuite()
    {
        delete fixture_;
        fixture_ = nullptr;
    }
    void SetUp() override
    {
        test::UiTest::SetUp();
        fx_.statement(test::kStatement); // tests may have changed or removed it
        test::ReportInstall::select(test::kStatement);
    }

    // Starts from the test statement, lets the callback alter the choices and returns the one
    // query that came out. The callback must switch on a report: when the first three are absent,
    // extrato is dereferenced without a check. EXPECT is used because ASSERT macros return void
    // and cannot stand in a function that returns a value.
    static core::ReportQuery query(std::function<void(QueryChoices&)> set)
    {
        QueryChoices c;
        // Set before the callback runs, so a test may still choose another statement.
        c.statement = test::kStatement;
        set(c);
        BuiltQueries q;
        const Refusal r = BuildQueries(c, &q);
        EXPECT_FALSE(r.refused()) << r.text.toStdString();
        return q.portadores ? *q.portadores : q.sumario ? *q.sumario : q.despesas ? *q.despesas : *q.extrato;
    }
    static core::ReportQuery sumario()
    {
        return query([](QueryChoices& c) { c.sumario = true; });
    }
    // Changes the statement file itself. The edit lasts until the file is written again, by the
    // next SetUp or by a call to fx_.statement.
    void statementExec(const QString& sql) { core::openStatement(fx_.path(test::kStatement)).exec(sql); }

    // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite.
    static test::ReportInstall* fixture_;
    // Bound by dereferencing fixture_ when each test object is constructed, so it is valid only
    // between the suite's set-up and tear-down.
    test::ReportInstall& fx_ = *fixture_;
};

test::ReportInstall* BuildersTest::fixture_ = nullptr;

// The order here is the order of the values in the expected rows, so a column added or moved must
// be matched in each of them.
const QStringList kSumCols = {"EMP_DtVenc",
                              "EMP_NumComp",
                              "EMP_NomeComp",
                              "CMR_CentroDeCusto",
                              "CMR_NumCartaoGasto",
                              "CMR_NomePortador",
                              "TRA_CodMoeda",
                              "TRA_IndGasto",
                              "EMP_SaldoUSDConvR",
                              "EMP_SaldoAntR",
                              "EMP_SaldoPagarR",
                              "EMP_SaldoAntUSD",
                              "EMP_SaldoPagarUSD",
                              "CreditosR",
                              "CreditosUSD",
                              "DebitosR",
                              "DebitosUSD",
                              "1",
                              "2",
                              "3",
                              "NomeGrupo1",
                              "NomeGrupo2",
                              "NomeGrupo3"};

} // namespace

TEST_F(BuildersTest, SpendingSummaryOneRowPerCard)
{
    const Outcome o = BuildReport(ReportKind::Sumario, sumario(), {});
    // ASSERT stops the test here, since comparing rows after a failed build would only hide the
    // message that explains it.
    ASSERT_EQ(o.kind, Outcome::Preview) << o.message.toStdString();
    EXPECT_EQ(o.templateName, "SumarioGastos.rpt");
    EXPECT_EQ(o.title, "Relatório Sumário de Gastos - Vidariziz");
    EXPECT_EQ(o.rows, 2);
    // Credits and debits are summed per card and per currency: BRUNO's 2510,5 is 2500,5 plus 10,
    // and ANA has -123,45 in reais against 50 in dollars. The converted balance 156,25 is 50 times
    // the rate 3,125. Currency and industry match the card's latest transaction, such as 1 and 13
    // from HOTEL NY. Without levels the six group columns stay empty.
    EXPECT_EQ(fx_.table("SumarioGastos", kSumCols),
              (QVector<QStringList>{{"10/03/2024", "10", "ACME", "0012",    "376612345678901",
                                     "ANA SOUZA",  "1",  "13",   "156,25",  "100",
                                     "-100",       "0",  "50",   "-123,45", "0",
                                     "0",          "50", "",     "",        "",
                                     "",           "",   ""},
                                    {"10/03/2024",
                                     "20",
                                     "BETA D OR",
                                     "A-10",
                                     "376698765432109",
                                     "BRUNO D AVILA",
                                     "0",
                                     "11",
                                     "0",
                                     "5",
                                     "2510,5",
                                     "0",
                                     "0",
                                     "0",
                                     "0",
                                     "2510,5",
                                     "0",
                                     "",
                                     "",
                                     "",
                                     "",
                                     "",
                                     ""}}));

    // Levels: group values and names, and the template of the count and page break.
    BuildChoices g;
    // The query from sumario() sets no levels, so the group columns are filled from these build
    // choices alone. The unused third slot leaves "3" and NomeGrupo3 empty.
    g.levels = {GroupField::Companhia, GroupField::CentroCusto, GroupField::None};
    g.qtdGrupos = 2;
    g.saltaPagina = true;
    const Outcome grouped = BuildReport(ReportKind::Sumario, sumario(), g);
    // Two levels give the "2" and the page break gives "_Salto".
    EXPECT_EQ(grouped.templateName, "SumarioGastos2_Salto.rpt");
    EXPECT_EQ(fx_.table("SumarioGastos", {"1", "2", "3", "NomeGrupo1", "NomeGrupo2", "NomeGrupo3"}),
              (QVector<QStringList>{{"10", "0012", "", "Companhia", "Centro de Custo", ""},
                                    {"20", "A-10", "", "Companhia", "Centro de Custo", ""}}));

    // A card member without transactions: zero sums, currency and industry 0; an industry level fails on it.
    statementExec("INSERT INTO CMR_CardMember (CMR_NumComp, CMR_CentroDeCusto, CMR_NumCartaoGasto, CMR_ContaCliente,"
                  " CMR_NomePortador) VALUES (10, '0012', 376600000000001, 0, 'ZECA')");
    // Copies ACME's company row under the new card so the balances and their signs have values; a
    // null sign would fail the build with error 94. The INSERT names no columns, so the SELECT
    // must keep the table's column order.
    statementExec("INSERT INTO EMP_Empresa SELECT 10, 376600000000001, EMP_NomeComp, EMP_TipoFatur, EMP_DebDirCC, "
                  "EMP_MensExtraR, EMP_MensExtraUSD, EMP_DtVenc, EMP_TxConvUSDpR, EMP_SinalSaldoConvR, "
                  "EMP_SaldoUSDConvR, EMP_SinalSaldoAntR, EMP_SaldoAntR, EMP_SinalSaldoPagarR, EMP_SaldoPagarR, "
                  "EMP_SinalSaldoAntUSD, EMP_SaldoAntUSD, EMP_SinalSaldoPagarUSD, EMP_SaldoPagarUSD, EMP_SaldoAtrasoR "
                  "FROM EMP_Empresa WHERE EMP_NumComp = 10");
    ASSERT_EQ(BuildReport(ReportKind::Sumario, sumario(), {}).kind, Outcome::Preview);
    EXPECT_EQ(
        fx_.table("SumarioGastos", {"CMR_NomePortador", "TRA_CodMoeda", "TRA_IndGasto", "CreditosR", "DebitosUSD"})
            .last(),
        (QStringList{"ZECA", "0", "0", "0", "0"}));
    // The industry level goes to the build, which writes the group value, and below also to the
    // query, which sorts by it.
    BuildChoices byIndustry;
    byIndustry.levels = {GroupField::Industria, GroupField::None, GroupField::None};
    byIndustry.qtdGrupos = 1;
    const Outcome failed = BuildReport(ReportKind::Sumario, query([](QueryChoices& c) {
                                           c.sumario = true;
                                           c.levels[0] = GroupField::Industria;
                                           c.qtdGrupos = 1;
                                       }),
                                       byIndustry);
    EXPECT_EQ(failed.kind, Outcome::Failed);
    // A failure message is the report's name and a fixed heading, a lone carriage return, then the
    // error number, its text and the field at fault.
    EXPECT_EQ(failed.message, "Sumário de Gastos: Erro na gravação de dados e na chamada do relatório\r"
                              "94 : Uso inválido de Null. (TRA_IndGasto)");
    // The rows of the successful build above are gone too: the table is emptied before the failing
    // card is reached.
    EXPECT_EQ(fx_.count("SumarioGastos"), 0); // its empty industry sorts first
}

TEST_F(BuildersTest, DetailedExpensesOneRowPerTransaction)
{
    // Shared by the first two builds. Exception 99 leaves out LOJA ISENTA, so three of the four
    // transactions remain.
    auto q = [](QueryChoices& c) {
        c.despesas = true;
        c.order = Order::Nome;
        c.excecoes = {99};
    };
    // The order is given twice: the query's sorts the rows, the build's picks the template.
    Outcome o = BuildReport(ReportKind::Despesas, query(q), {{}, {}, 0, false, Order::Nome});
    ASSERT_EQ(o.kind, Outcome::Preview) << o.message.toStdString();
    EXPECT_EQ(o.templateName, "DespesasDetalhadasNome.rpt");
    EXPECT_EQ(o.title, "Relatório Despesas Detalhadas - Vidariziz");
    // The currency code decides the amount column: HOTEL NY has code 1, so 50 goes to
    // TRA_ValTransa_Dolar and the other column gets "0,00". Only that dollar line carries the
    // rate. The apostrophe of TAXI'S comes out as a space.
    EXPECT_EQ(
        fx_.table("DespesasDetalhadas",
                  {"EMP_NumComp", "EMP_NomeComp", "CMR_CentroDeCusto", "CMR_NomePortador", "TRA_CodMoeda",
                   "TRA_IndGasto", "CMR_RegFunc", "TRA_DtTransa", "TRA_SinalTransa", "TRA_ValTransa", "TRA_DescTransa",
                   "1", "NomeGrupo1", "TRA_ValTransa_Real", "TRA_ValTransa_Dolar", "CMR_NomeCC", "EMP_TxConvUSDpR"}),
        (QVector<QStringList>{{"10", "ACME", "0012", "ANA SOUZA", "0", "11", "F001", "2024-03-01", "-", "-123,45",
                               "PAGAMENTO", "", "", "-123,45", "0,00", "VENDAS", ""},
                              {"10", "ACME", "0012", "ANA SOUZA", "1", "13", "F001", "2024-03-02", "+", "50",
                               "HOTEL NY", "", "", "0,00", "50", "VENDAS", "3,125"},
                              {"20", "BETA D OR", "A-10", "BRUNO D AVILA", "0", "11", "F002", "2024-03-04", "+", "10",
                               "TAXI S", "", "", "10", "0,00", "COMPRAS", ""}}));

    // Levels: "number - name" and "code - description" (nothing after the dash without one).
    statementExec("DELETE FROM CCO_CentroCusto WHERE CCO_CentroDeCusto = 'A-10'");
    BuildChoices g;
    g.levels = {GroupField::Companhia, GroupField::CentroCusto, GroupField::None};
    g.qtdGrupos = 2;
    o = BuildReport(ReportKind::Despesas, query(q), g);
    EXPECT_EQ(o.templateName, "DespesasDetalhadas2.rpt");
    // The number or code and its name are joined into one group value, here for BRUNO's line,
    // which comes last.
    EXPECT_EQ(fx_.table("DespesasDetalhadas", {"1", "2", "3", "NomeGrupo1", "NomeGrupo2", "NomeGrupo3"}).last(),
              (QStringList{"20 - BETA D OR", "A-10 - ", "", "Companhia", "Centro de Custo", ""}));

    // A card member without transactions has no line; the build goes on.
    statementExec("INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoGasto, CMR_NomePortador) VALUES "
                  "(10, 376600000000001, 'AAA PRIMEIRO')");
    // Only the company and card number are given; unlike the summary, this report does not fail
    // over the balances left out.
    statementExec("INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc) VALUES (10, 376600000000001)");
    // Sorted by name, AAA PRIMEIRO comes ahead of ANA SOUZA, so a build that stopped at a card
    // without transactions would lose the lines after it.
    o = BuildReport(ReportKind::Despesas, query([](QueryChoices& c) {
                        c.despesas = true;
                        c.order = Order::Nome;
                    }),
                    {});
    EXPECT_EQ(o.kind, Outcome::Preview);
    // The query asks for Order::Nome but the build choices are empty, so the template name has no
    // order suffix.
    EXPECT_EQ(o.templateName, "DespesasDetalhadas.rpt");
    // No exceptions this time: LOJA ISENTA is back as the fourth line and the new card adds none.
    EXPECT_EQ(o.rows, 4);
}

TEST_F(BuildersTest, AccountStatementRunsAndLines)
{
    statementExec("UPDATE TRA_Transacao SET TRA_IndGasto = 55 WHERE TRA_DescTransa = 'TAXI''S'"); // no such industry
    const Outcome o = BuildReport(ReportKind::Extrato, query([](QueryChoices& c) {
                                      c.extrato = true;
                                      c.order = Order::Cartao;
                                  }),
                                  {});
    ASSERT_EQ(o.kind, Outcome::Preview) << o.message.toStdString();
    EXPECT_EQ(o.templateName, "ExtratoContas.rpt");
    // Counts the cards in ExtratoConta, not the four transaction lines in ExtratoContaDetail.
    EXPECT_EQ(o.rows, 2);
    // One row per card, with the fields of its last transaction. TRA_ValTransa is in hundredths
    // here, so 5000 is HOTEL NY's 50. TotalPagar agrees with the balance in reais plus the
    // converted dollars: -100,00 + 156,25 = 56,25 for ANA.
    EXPECT_EQ(
        fx_.table("ExtratoConta",
                  {"CMR_NomePortador",  "TRA_CodMoeda",    "TRA_SinalTransa",   "TRA_ValTransa", "TRA_IndGasto",
                   "TRA_DescTransa",    "EMP_TxConvUSDpR", "EMP_SaldoUSDConvR", "EMP_SaldoAntR", "EMP_SaldoPagarR",
                   "EMP_SaldoPagarUSD", "TRA_DtTransa",    "EMP_DtVenc",        "EMP_NomeComp",  "CreditosR",
                   "DebitosUSD",        "DebitoPeriodoR",  "DebitoPeriodoUSD",  "TotalPagar",    "USDConvertido"}),
        (QVector<QStringList>{{"ANA SOUZA", "1",      "+",       "5000",  "13",         "HOTEL NY",   "3.125",
                               "156,25",    "100,00", "-100,00", "50,00", "2024-03-02", "2024-03-10", "ACME",
                               "-123,45",   "0,00",   "0,00",    "50,00", "56,25",      "156,25"},
                              {"BRUNO D AVILA", "0",    "+",        "1000", "55",         "TAXI S",     "",
                               "0,00",          "5,00", "2.510,50", "0,00", "2024-03-04", "2024-03-10", "BETA D OR",
                               "0,00",          "0,00", "2.510,50", "0,00", "2.510,50",   "0,00"}}));
    // One row per transaction, in other formats than the table above: amounts are plain (50, not
    // 5000), the rate loses its separator (3125) and the balance its separator and sign (-100,00
    // becomes 10000). TRA_IndGasto holds the industry's name, and "0" for code 55, which has none.
    EXPECT_EQ(
        fx_.table("ExtratoContaDetail", {"CMR_NomePortador", "TRA_SinalTransa", "TRA_ValTransa", "TRA_IndGasto",
                                         "TRA_DescTransa", "EMP_TxConvUSDpR", "EMP_SaldoPagarR", "TRA_DtTransa",
                                         "TAX_DavoniaExtratoCorrente", "TAX_EncargosAtrasoRemenuracao"}),
        (QVector<QStringList>{
            {"ANA SOUZA", "-", "-123,45", "RESTAURANTES", "PAGAMENTO", "3125", "10000", "2024-03-01", "12,34%",
             "0,75%"},
            {"ANA SOUZA", "+", "50", "HOTEIS", "HOTEL NY", "3125", "10000", "2024-03-02", "12,34%", "0,75%"},
            {"BRUNO D AVILA", "+", "2500,5", "ISENTA", "LOJA ISENTA", "0", "251050", "2024-03-03", "12,34%", "0,75%"},
            {"BRUNO D AVILA", "+", "10", "0", "TAXI S", "0", "251050", "2024-03-04", "12,34%", "0,75%"}}));

    // No rate row: "0" in the six rate columns; a holder without transactions: one line on the due date.
    statementExec("DELETE FROM TAX_Juros");
    // Removes both of BRUNO's transactions but leaves his card, so the last detail row is the
    // filler line, with zeros and a "+" sign.
    statementExec("DELETE FROM TRA_Transacao WHERE TRA_NumCartaoGasto = 376698765432109");
    ASSERT_EQ(BuildReport(ReportKind::Extrato, query([](QueryChoices& c) { c.extrato = true; }), {}).kind,
              Outcome::Preview);
    EXPECT_EQ(fx_.table("ExtratoContaDetail", {"TRA_CodMoeda", "TRA_SinalTransa", "TRA_ValTransa", "TRA_DescTransa",
                                               "TRA_DtTransa", "TAX_DavoniaExtratoCorrente"})
                  .last(),
              (QStringList{"0", "+", "0", "0", "2024-03-10", "0"}));
}

TEST_F(BuildersTest, CardHoldersWithTitleMaskAndDates)
{
    // The status is passed to the query and to the build alike; keep the two equal when changing
    // this case.
    const Outcome o = BuildReport(ReportKind::Portadores, query([](QueryChoices& c) {
                                      c.cartoes = true;
                                      c.status = StatusFilter::Todos;
                                      c.companhiasTodas = {10, 20};
                                  }),
                                  {StatusFilter::Todos, {}, 0, false, Order::None});
    ASSERT_EQ(o.kind, Outcome::Preview) << o.message.toStdString();
    EXPECT_EQ(o.title, "Relatório Portadores de Cartão - Vidariziz");
    EXPECT_EQ(o.params.value("Titulo").toString(), "Cartões Ativos e Cancelados");
    // A 15-digit card number is masked in groups of 4, 6 and 5, so 376612345678901 becomes
    // 3766-123456-78901, while the short 12345 stays as it is. BRUNO is expected as Cancelado
    // without a cancellation date, so the status cannot rest on that date alone.
    EXPECT_EQ(
        fx_.table("PortadoresCartao", {"Status", "CMR_DtRenovacao", "CMR_NumComp", "CMR_CentroDeCusto",
                                       "CMR_NumCartaoGasto", "CMR_NomePortador", "CMR_RegFunc", "CMR_DtCancelamento"}),
        (QVector<QStringList>{
            {"Ativo", "2020-03-05", "10", "0012", "3766-123456-78901", "ANA SOUZA", "F001", "<null>"},
            {"Ativo", "2022-12-31", "10", "0012", "12345", "CURTO", "F009", "<null>"},
            {"Cancelado", "<null>", "10", "0012", "3766-111122-22333", "CARLA", "<null>", "2023-05-01"},
            {"Cancelado", "2021-06-30", "20", "A-10", "3766-987654-32109", "BRUNO D AVILA", "F002", "<null>"}}));
    // The two remaining titles are checked directly, without a build.
    EXPECT_EQ(PortadoresTitulo(StatusFilter::Ativos), "Cartões Ativos");
    EXPECT_EQ(PortadoresTitulo(StatusFilter::Cancelados), "Cartões Cancelados");
}

TEST_F(BuildersTest, TemplatesByLevelsPageBreakAndOrder)
{
    // With no levels the page break is ignored; from one level on, the count is part of the name
    // and the break adds "_Salto".
    EXPECT_EQ(SumarioTemplate(0, true), "SumarioGastos.rpt");
    EXPECT_EQ(SumarioTemplate(1, false), "SumarioGastos1.rpt");
    EXPECT_EQ(SumarioTemplate(3, true), "SumarioGastos3_Salto.rpt");
    // The order shows in the name only when there are no levels: Cartao and Nome add a suffix at
    // 0, while Nome with 3 levels or 1 leaves no trace.
    EXPECT_EQ(DespesasTemplate(0, true, Order::Cartao), "DespesasDetalhadasCartao.rpt");
    EXPECT_EQ(DespesasTemplate(0, false, Order::None), "DespesasDetalhadas.rpt");
    EXPECT_EQ(DespesasTemplate(3, true, Order::Nome), "DespesasDetalhadas3_Salto.rpt");
    EXPECT_EQ(DespesasTemplate(1, false, Order::Nome), "DespesasDetalhadas1.rpt");
}

TEST_F(BuildersTest, NothingToPrintAndRebuilds)
{
    // Fills PortadoresCartao first, so that the count of 4 further down can show that the summary
    // builds leave it alone.
    ASSERT_EQ(BuildReport(ReportKind::Portadores, query([](QueryChoices& c) {
                              c.cartoes = true;
                              c.status = StatusFilter::Todos;
                              c.companhiasTodas = {10, 20};
                          }),
                          {StatusFilter::Todos, {}, 0, false, Order::None})
                  .kind,
              Outcome::Preview);
    ASSERT_EQ(BuildReport(ReportKind::Sumario, sumario(), {}).kind, Outcome::Preview);
    ASSERT_EQ(BuildReport(ReportKind::Sumario, sumario(), {}).kind, Outcome::Preview);
    EXPECT_EQ(fx_.count("SumarioGastos"), 2);    // the second build's rows only
    EXPECT_EQ(fx_.count("PortadoresCartao"), 4); // another report's table untouched

    // No card belongs to company 999, so the query runs but finds nothing.
    const Outcome none = BuildReport(ReportKind::Sumario, query([](QueryChoices& c) {
                                         c.sumario = true;
                                         c.companhias = {999};
                                     }),
                                     {});
    EXPECT_EQ(none.kind, Outcome::NoData);
    EXPECT_EQ(none.message, "Não há dados para a impressão do relatório de 'Sumário de Gastos'");
    // The two rows of the earlier build are cleared even though nothing replaces them.
    EXPECT_EQ(fx_.count("SumarioGastos"), 0);
    for (ReportKind k : {ReportKind::Portadores, ReportKind::Extrato, ReportKind::Despesas})
        EXPECT_TRUE(NoDataText(k).startsWith("Não há dados para a impressão do relatório de '"));
    // The working report database is the owner's alone.
    EXPECT_EQ(QFile::permissions(fx_.reportDb()) &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(BuildersTest, FailuresKeepTheWindowsChoicesAndSayWhy)
{
    const QString head = "Sumário de Gastos: Erro na gravação de dados e na chamada do relatório\r";
    // A value that must be there: the runs before it stay.
    statementExec("UPDATE EMP_Empresa SET EMP_SinalSaldoAntR = NULL WHERE EMP_NumComp = 20");
    // Company 10 is written before company 20 fails, which leaves one row, unlike the industry
    // case, where the failing card came first.
    Outcome o = BuildReport(ReportKind::Sumario, sumario(), {});
    EXPECT_EQ(o.message, head + "94 : Uso inválido de Null. (EMP_SinalSaldoAntR)");
    EXPECT_EQ(fx_.count("SumarioGastos"), 1);
    // Undoes the NULL; otherwise the builds below would stop with error 94 before reaching the
    // failure they are meant to show.
    fx_.statement(test::kStatement);

    // Template missing or not a template: the rows stay, nothing to preview.
    const QString tpl = reports::ReportFolderFile("SumarioGastos.rpt");
    // Kept in memory because the installation is shared and SetUp does not bring templates back.
    const QByteArray saved = test::readFile(tpl);
    QFile::remove(tpl);
    o = BuildReport(ReportKind::Sumario, sumario(), {});
    EXPECT_EQ(o.message, head + "20507 : Modelo de relatório não encontrado. (SumarioGastos.rpt)");
    // The count has gone from 1 to 2: the table is filled before the template is looked for.
    EXPECT_EQ(fx_.count("SumarioGastos"), 2);
    test::writeFile(tpl, "{ nada");
    o = BuildReport(ReportKind::Sumario, sumario(), {});
    // Compares only the start, leaving room for details after the fixed text.
    EXPECT_TRUE(o.message.startsWith(head + "20525 : Não foi possível carregar o modelo de relatório."))
        << o.message.toStdString();
    EXPECT_EQ(fx_.count("SumarioGastos"), 2);
    test::writeFile(tpl, saved);

    // The report database cannot take a journal (a folder holds its name): nothing changes.
    QDir().mkpath(fx_.reportDb() + "-journal");
    // Asks for company 10 alone, which would leave one row if the build got through. The count of
    // 2 below therefore proves that the old rows were neither deleted nor replaced.
    o = BuildReport(ReportKind::Sumario, query([](QueryChoices& c) {
                        c.sumario = true;
                        c.companhias = {10};
                    }),
                    {});
    EXPECT_EQ(o.kind, Outcome::Failed);
    EXPECT_TRUE(o.message.startsWith(head)) << o.message.toStdString();
    // Only the ending is compared, so the test does not depend on which SQLite code is reported.
    EXPECT_TRUE(o.message.endsWith(")")) << o.message.toStdString(); // "... (SQLite n)"
    // Must go before the next build, which could not write to the report database either.
    QDir(fx_.reportDb() + "-journal").removeRecursively();
    EXPECT_EQ(fx_.count("SumarioGastos"), 2);

    // The statement gone since the window opened.
    QFile::rename(fx_.path(test::kStatement), fx_.path("fora.DAT"));
    // The query is still made without a refusal while the file is away, so the missing statement
    // is noticed only by the build.
    o = BuildReport(ReportKind::Sumario, sumario(), {});
    EXPECT_EQ(o.message, head + "3024 : Arquivo não encontrado: " + fx_.path(test::kStatement));
    QFile::rename(fx_.path("fora.DAT"), fx_.path(test::kStatement));

    // The report database missing: said before any table is touched.
    QFile::rename(fx_.reportDb(), fx_.reportDb() + ".x");
    // SQLite 14 means the database could not be opened: a missing file must be an error and not be
    // created anew. This message has no "number : " before its text, unlike the others.
    o = BuildReport(ReportKind::Extrato, query([](QueryChoices& c) { c.extrato = true; }), {});
    EXPECT_EQ(o.message, "Extrato de Conta: Erro na gravação de dados e na chamada do relatório\r"
                         "Não foi possível abrir o arquivo do banco de dados. (SQLite 14)");
    QFile::rename(fx_.reportDb() + ".x", fx_.reportDb());
}

TEST_F(BuildersTest, FullDiskIsAFailureNotice)
{
    // Made before the fork, so that the child does nothing under the limit but the build.
    const core::ReportQuery q = sumario();
    int pipeFd[2];
    // Carries the result back, since assertions made in the child would not count in the parent's
    // test run.
    ASSERT_EQ(pipe(pipeFd), 0);
    // A separate process keeps the file size limit and the ignored signal away from the tests that
    // follow.
    const pid_t child = fork();
    if (child == 0) {
        // No file may grow: every write of the build fails as on a full disk.
        signal(SIGXFSZ, SIG_IGN);
        // The limit is in bytes. With SIGXFSZ ignored, a write past it returns an error instead of
        // ending the process. It applies to files and not to pipes, so the result can still be
        // sent.
        rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const Outcome o = BuildReport(ReportKind::Sumario, q, {});
        // Kind and message travel as one UTF-8 text, split by "|", the form the parent compares.
        const QByteArray text = (QString::number(o.kind) + '|' + o.message).toUtf8();
        if (write(pipeFd[1], text.constData(), text.size()) < 0)
            _exit(2);
        // _exit skips destructors and exit handlers, so the child neither removes the shared
        // installation nor goes on to run other tests.
        _exit(0);
    }
    // The parent must close its own copy of the write end, or read would never see the end of the
    // data and the loop would hang.
    close(pipeFd[1]);
    QByteArray got;
    char buf[512];
    // Reads until 0, when the child has exited, or until an error; a message longer than the
    // buffer arrives in several pieces.
    for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;)
        got.append(buf, n);
    close(pipeFd[0]);
    int status = 0;
    // Collects the child after the pipe is drained, so it cannot be left blocked on a full pipe
    // while the parent waits.
    waitpid(child, &status, 0);
    const QString text = QString::fromUtf8(got);
    // Checks the kind and the fixed heading only; the text that follows for the write error is
    // left open.
    EXPECT_TRUE(text.startsWith(QString::number(Outcome::Failed) +
                                "|Sumário de Gastos: Erro na gravação de dados e na chamada do relatório\r"))
        << text.toStdString();
}
