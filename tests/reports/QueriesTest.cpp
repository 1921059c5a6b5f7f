/*
 * Checks how report choices become SQL: a test fills a QueryChoices, BuildQueries turns it into a
 * BuiltQueries or a Refusal, and the resulting queries are run so that real rows are compared
 * rather than SQL text alone. Requested reports arrive as optional queries in the result; a
 * refusal carries text, title, style and the field to focus. The tests share one installation,
 * which must exist before a test object is constructed, and a test that selects another statement
 * relies on TearDown to select the usual one again. Expected rows depend on the same small data
 * set throughout: two holders with two transactions each.
 */
#include "reports/Queries.h"
#include "tests/reports/ReportFixture.h"

#include "platform/ui/Ui.h"

using namespace qor;
using namespace qor::reports;

namespace {

class QueriesTest : public test::UiTest {
protected:
    // One installation for the suite: the queries only read it.
    static void SetUpTestSuite() { fixture_ = new test::ReportInstall; }
    static void TearDownTestSuite()
    {
        delete fixture_;
        fixture_ = nullptr;
    }
    // Reselects the usual statement after each test because the selection belongs to the shared
    // installation: the detailed expenses test switches to kLwStatement, and without this the
    // tests after it would start from that one.
    void TearDown() override
    {
        test::ReportInstall::select(test::kStatement);
        test::UiTest::TearDown();
    }

    // The values of `columns` of every row the query returns on its statement (or the index).
    QVector<QStringList> run(const core::ReportQuery& q, const QStringList& columns, bool index = false)
    {
        // The card holder query reads the index, while the others read the statement file named in
        // the query itself; passing the wrong `index` value would run the SQL against the wrong
        // database.
        db::Database d = index ? core::openIndex(db::Mode::ReadOnly)
                               : core::openStatement(fx_.path(q.statement), db::Mode::ReadOnly);
        db::RecordSet rs = d.query(q.sql, q.values);
        QVector<QStringList> out;
        // An empty result is at eof straight after moveFirst, so the loop is skipped and an empty
        // vector comes back, which several tests check for.
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            QStringList row;
            for (const QString& c : columns)
                row << rs.text(c);
            out << row;
        }
        return out;
    }
    // Sets only the statement and whether the summary is wanted. Everything else keeps the
    // QueryChoices defaults, so a test shows just the choices it is about.
    static QueryChoices base(bool sumario = true)
    {
        QueryChoices c;
        c.statement = test::kStatement;
        c.sumario = sumario;
        return c;
    }
    // For choices that must be accepted. A refusal is recorded as a failure but the result is
    // still returned, so tests that expect a refusal call BuildQueries themselves.
    static BuiltQueries build(const QueryChoices& c)
    {
        BuiltQueries q;
        const Refusal r = BuildQueries(c, &q);
        EXPECT_FALSE(r.refused()) << r.text.toStdString();
        return q;
    }
    // Builds and runs the summary, keeping the row order. `c.sumario` must be true, since the
    // optional query is dereferenced without a check.
    QStringList descriptions(const QueryChoices& c)
    {
        QStringList out;
        for (const QStringList& r : run(*build(c).sumario, {"TRA_DescTransa"}))
            out << r[0];
        return out;
    }

    static test::ReportInstall* fixture_;
    // Bound anew for each test object; googletest constructs those after SetUpTestSuite, so the
    // pointer is already set here.
    test::ReportInstall& fx_ = *fixture_;
};

test::ReportInstall* QueriesTest::fixture_ = nullptr;

// The four transactions in summary order: the first two belong to the first holder, the last two
// to the second.
const QStringList kAll = {"PAGAMENTO", "HOTEL NY", "LOJA ISENTA", "TAXI'S"};

} // namespace

TEST_F(QueriesTest, SummaryRowsInHolderOrderWithEveryField)
{
    const BuiltQueries q = build(base());
    ASSERT_TRUE(q.sumario);
    // Reports that were not asked for must stay unset, not merely return no rows.
    EXPECT_FALSE(q.portadores || q.despesas || q.extrato);
    EXPECT_EQ(q.sumario->statement, test::kStatement);
    // Amounts are whole hundredths with the sign in a column of its own: 251050 with "+" is the
    // balance that the filter "2.510,50" finds in the next test. The balance repeats on both rows
    // of a holder.
    EXPECT_EQ(run(*q.sumario, {"CMR_NomePortador", "EMP_NomeComp", "CMR_CentroDeCusto", "TRA_CodMoeda",
                               "TRA_SinalTransa", "TRA_ValTransa", "EMP_SinalSaldoPagarR", "EMP_SaldoPagarR"}),
              (QVector<QStringList>{{"ANA SOUZA", "ACME", "0012", "0", "-", "12345", "-", "10000"},
                                    {"ANA SOUZA", "ACME", "0012", "1", "+", "5000", "-", "10000"},
                                    {"BRUNO D'AVILA", "BETA D'OR", "A-10", "0", "+", "250050", "+", "251050"},
                                    {"BRUNO D'AVILA", "BETA D'OR", "A-10", "0", "+", "1000", "+", "251050"}}));
}

TEST_F(QueriesTest, FiltersNarrowTheRows)
{
    struct Case {
        const char* what;
        std::function<void(QueryChoices&)> set;
        QStringList expected;
    };
    // Most filters pick out a holder and so return both of that holder's rows; the industry filter
    // works on the transaction and returns a single one.
    const QStringList ana = {"PAGAMENTO", "HOTEL NY"}, bruno = {"LOJA ISENTA", "TAXI'S"};
    const Case cases[] = {
        {"company", [](QueryChoices& c) { c.companhias = {20}; }, bruno},
        {"cost centre code with a dash", [](QueryChoices& c) { c.centros = {"A-10"}; }, bruno},
        {"holder (account)", [](QueryChoices& c) { c.nomes = {234567}; }, ana},
        {"card and employee number",
         [](QueryChoices& c) {
             // The number is the sixth to eleventh digits of the holder's card number, as the card
             // numbers in the statement order test show; here the same value also serves as the
             // employee number.
             c.numCartoes = {876543};
             c.matriculas = {876543};
         },
         bruno},
        {"industry", [](QueryChoices& c) { c.industrias = {13}; }, {"HOTEL NY"}},
        {"renewal on one day (times stored)", [](QueryChoices& c) { c.renovacaoIni = c.renovacaoFim = "05/03/2020"; },
         ana},
        {"cancellation through the end day",
         [](QueryChoices& c) {
             c.cancelamentoIni = "01/02/2024";
             c.cancelamentoFim = "29/02/2024";
         },
         bruno},
        {"balance above, positive", [](QueryChoices& c) { c.saldo = "100,00"; }, bruno},
        {"balance equal, negative",
         [](QueryChoices& c) {
             // A point before the last two digits works as the decimal mark too. The typed minus
             // has no effect; `positivo = false` below is what selects negative balances.
             c.saldo = "-100.00";
             c.comparison = Comparison::Igual;
             c.positivo = false;
         },
         ana},
        {"balance with thousands points",
         [](QueryChoices& c) {
             // The point separates thousands and is dropped, so the text becomes 251050 hundredths
             // and equals the second holder's balance.
             c.saldo = "2.510,50";
             c.comparison = Comparison::Igual;
         },
         bruno},
        {"balance without comparison: any but zero",
         [](QueryChoices& c) {
             c.saldo = "1,00";
             // With no comparison the amount is ignored: neither balance is 1,00, yet all rows
             // come back because both balances differ from zero.
             c.comparison = Comparison::None;
         },
         kAll},
        {"everything at once",
         [](QueryChoices& c) {
             c.nomes = {234567};
             c.saldo = "50,00";
             // The size is compared apart from the sign: 50,00 gives 5000, and the stored 10000
             // with "-" counts as greater. Compared as signed numbers, -100 would not be above
             // -50.
             c.comparison = Comparison::Maior;
             c.positivo = false;
             c.matriculas = {234567};
             c.companhias = {10};
         },
         ana},
    };
    EXPECT_EQ(descriptions(base()), kAll);
    for (const Case& k : cases) {
        // Starts from fresh choices so that one case's filter does not carry over into the next.
        QueryChoices c = base();
        k.set(c);
        EXPECT_EQ(descriptions(c), k.expected) << k.what;
    }
}

TEST_F(QueriesTest, CardHoldersByStatusFromTheCardRegister)
{
    QueryChoices c = base(false);
    c.cartoes = true;
    // The companies on offer, used when `companhias` is empty. A non-empty `companhias` takes
    // precedence, as the {20} case below shows.
    c.companhiasTodas = {10, 20};
    const QStringList cols = {"Status", "CMR_NumComp", "CMR_NomePortador"};
    struct Case {
        StatusFilter status;
        QVector<QStringList> rows;
    };
    // Rows are sorted by status before name: within company 10 the active CURTO comes ahead of the
    // cancelled CARLA.
    const Case cases[] = {
        {StatusFilter::Todos,
         {{"Ativo", "10", "ANA SOUZA"},
          {"Ativo", "10", "CURTO"},
          {"Cancelado", "10", "CARLA"},
          {"Cancelado", "20", "BRUNO D'AVILA"}}},
        // The flag alone cancels a card: never among the active ones.
        {StatusFilter::Ativos, {{"Ativo", "10", "ANA SOUZA"}, {"Ativo", "10", "CURTO"}}},
        {StatusFilter::Cancelados, {{"Cancelado", "10", "CARLA"}, {"Cancelado", "20", "BRUNO D'AVILA"}}},
    };
    for (const Case& k : cases) {
        c.status = k.status;
        EXPECT_EQ(run(*build(c).portadores, cols, true), k.rows);
    }
    c.status = StatusFilter::Todos;
    c.companhias = {20};
    EXPECT_EQ(run(*build(c).portadores, cols, true), (QVector<QStringList>{{"Cancelado", "20", "BRUNO D'AVILA"}}));
    c.companhias = {};
    c.companhiasTodas = {};
    EXPECT_TRUE(run(*build(c).portadores, cols, true).isEmpty()); // no company listed: no card

    // Choosing no status is refused, and the query must stay unset. The title is compared exactly,
    // including its trailing space.
    c.status = StatusFilter::None;
    BuiltQueries q;
    const Refusal r = BuildQueries(c, &q);
    EXPECT_EQ(r.text, "Selecione uma das opções abaixo.");
    EXPECT_EQ(r.title, "Vemla ");
    EXPECT_EQ(r.style, ui::Exclamation);
    EXPECT_FALSE(q.portadores);
}

TEST_F(QueriesTest, DetailedExpensesLeaveOutExceptionIndustriesExceptOnLw)
{
    QueryChoices c = base(false);
    c.despesas = true;
    c.order = Order::Nome;
    // Industry 99 is that of LOJA ISENTA, so three of the four rows remain; with the list emptied
    // further down, all four return.
    c.excecoes = {99};
    const BuiltQueries q = build(c);
    EXPECT_EQ(
        run(*q.despesas, {"TRA_DescTransa", "CCO_DescricaoCCO", "TraDataVencimento"}),
        (QVector<QStringList>{{"PAGAMENTO", "VENDAS", ""}, {"HOTEL NY", "VENDAS", ""}, {"TAXI'S", "COMPRAS", ""}}));
    c.excecoes = {};
    EXPECT_EQ(run(*build(c).despesas, {"TRA_DescTransa"}).size(), 4);

    test::ReportInstall::select(test::kLwStatement);
    fx_.statement(test::kLwStatement);
    c.statement = test::kLwStatement;
    // The same exception that removed a row above has no effect on this statement: four rows are
    // expected. It also fills a second query, despesasLW, with as many rows.
    c.excecoes = {99};
    const BuiltQueries lw = build(c);
    EXPECT_EQ(run(*lw.despesas, {"TRA_DescTransa"}).size(), 4);
    EXPECT_EQ(run(*lw.despesasLW, {"Transaction_Number", "TRA_DescTransa"}).size(), 4);
}

TEST_F(QueriesTest, StatementOrdersKeepEachCardsRowsTogether)
{
    QueryChoices c = base(false);
    c.extrato = true;
    c.order = Order::Cartao;
    // Sorted by card number, with each card's rows adjacent. Inside a card the order is not
    // alphabetical: PAGAMENTO precedes HOTEL NY.
    EXPECT_EQ(run(*build(c).extrato, {"CMR_NumCartaoGasto", "TRA_DescTransa", "EMP_DtVenc", "CMR_RegFunc"}),
              (QVector<QStringList>{{"376612345678901", "PAGAMENTO", "2024-03-10 00:00:00", "F001"},
                                    {"376612345678901", "HOTEL NY", "2024-03-10 00:00:00", "F001"},
                                    {"376698765432109", "LOJA ISENTA", "2024-03-10 00:00:00", "F002"},
                                    {"376698765432109", "TAXI'S", "2024-03-10 00:00:00", "F002"}}));
    c.order = Order::Nome;
    EXPECT_EQ(run(*build(c).extrato, {"CMR_NomePortador"}).first(), QStringList{"ANA SOUZA"});
}

TEST_F(QueriesTest, PeriodAndBalanceInputs)
{
    struct Case {
        const char *renIni, *renFim, *canIni, *canFim, *saldo;
        const char* message; // "" = accepted
        const char* focus;
    };
    // The untouched input mask counts as an empty date, just like "". A partly filled mask such as
    // "12/__/____" is instead an invalid date.
    const char* e = "__/__/____";
    // The first row would fail if dates were compared as text, since "31/01/2005" sorts after
    // "01/02/2005". Balances are refused in two ways: without exactly two decimals ("1.234" has
    // three digits after its point) no field gets the focus, while an unreadable or too large
    // number focuses TxtSaldo.
    const Case cases[] = {
        {"31/01/2005", "01/02/2005", e, e, "", "", ""},
        {"01/02/2005", "01/02/2005", e, e, "", "", ""},
        {"01/02/2005", "31/01/2005", e, e, "", "Periodo inicial de renovação menor que final", "TxtPerRenovacaoIni"},
        {"01/02/2005", e, e, e, "", "Periodo final de renovação vazio", "TxtPerRenovacaoFim"},
        {e, "01/02/2005", e, e, "", "Periodo inicial de renovação vazio", "TxtPerRenovacaoIni"},
        {e, e, "01/02/2005", e, "", "Periodo final de cancelamento vazio", "TxtPerCancelamentoFim"},
        {e, e, e, "01/02/2005", "", "Periodo inicial de cancelamento vazio", "TxtPerCancelamentoIni"},
        {e, e, "02/02/2005", "01/02/2005", "", "Periodo inicial de cancelamento menor que final",
         "TxtPerCancelamentoIni"},
        {"31/02/2005", "01/03/2005", e, e, "", "Periodo inicial de renovação inválido", "TxtPerRenovacaoIni"},
        {"01/02/2005", "12/__/____", e, e, "", "Periodo final de renovação inválido", "TxtPerRenovacaoFim"},
        {e, e, "00/01/2005", "01/01/2005", "", "Periodo inicial de cancelamento inválido", "TxtPerCancelamentoIni"},
        {"", "", "", "", "120,05", "", ""},
        {e, e, e, e, " -1.234,56 ", "", ""},
        {e, e, e, e, "120", "Favor preencher o valor com duas(2) casas decimais!!", ""},
        {e, e, e, e, "1.234", "Favor preencher o valor com duas(2) casas decimais!!", ""},
        {e, e, e, e, "120,5", "Favor preencher o valor com duas(2) casas decimais!!", ""},
        {e, e, e, e, "12,345", "Favor preencher o valor com duas(2) casas decimais!!", ""},
        {e, e, e, e, "12a,05", "Saldo inválido.", "TxtSaldo"},
        {e, e, e, e, "1 200,05", "Saldo inválido.", "TxtSaldo"},
        {e, e, e, e, "99999999999999999999,99", "Saldo inválido.", "TxtSaldo"},
        // The period is checked before the balance.
        {"01/02/2005", e, e, e, "x", "Periodo final de renovação vazio", "TxtPerRenovacaoFim"},
    };
    for (const Case& k : cases) {
        QueryChoices c = base();
        c.renovacaoIni = k.renIni;
        c.renovacaoFim = k.renFim;
        c.cancelamentoIni = k.canIni;
        c.cancelamentoFim = k.canFim;
        c.saldo = k.saldo;
        BuiltQueries q;
        const Refusal r = BuildQueries(c, &q);
        EXPECT_EQ(r.text, QString::fromUtf8(k.message)) << k.renIni << " " << k.renFim << " " << k.saldo;
        EXPECT_EQ(r.focus, QString::fromUtf8(k.focus)) << k.message;
        EXPECT_EQ(r.style, ui::OKOnly);
        EXPECT_TRUE(r.title.isEmpty()); // the application's title
        // The summary is set exactly when nothing was refused, so a caller never gets both a
        // refusal and a query.
        EXPECT_EQ(bool(q.sumario), !r.refused());
        if (q.sumario)
            run(*q.sumario, {"CMR_NomePortador"}); // accepted input runs
    }
    core::Amount balance;
    bool focus = false;
    // An empty return text means success: the point is dropped and 1234,56 becomes 123456
    // hundredths.
    EXPECT_EQ(ParseBalance("-1.234,56", &balance, &focus), "");
    EXPECT_EQ(balance.cents(), 123456); // the sign options decide, not the sign typed
}

TEST_F(QueriesTest, GroupingLevelsOrderOrRefuse)
{
    using G = GroupField;
    struct Case {
        std::array<G, 3> levels;
        int qtd;
        const char* refusal;
        QStringList order; // descriptions in the order the query returns them
    };
    const char* seq = "Ordenação de grupos incorreta, siga a sequencia [1,2,3]";
    // Levels must be filled from the first without gaps, and as many as `qtd` says: one level with
    // a count of 2 is refused, and so is an empty first level. In the third row company 10 comes
    // first, then industries ascend within company 20, putting TAXI'S before LOJA ISENTA (99).
    const Case cases[] = {
        {{G::CentroCusto, G::None, G::None}, 1, "", {"PAGAMENTO", "HOTEL NY", "LOJA ISENTA", "TAXI'S"}},
        {{G::Industria, G::None, G::None}, 1, "", {"PAGAMENTO", "TAXI'S", "HOTEL NY", "LOJA ISENTA"}},
        {{G::Companhia, G::Industria, G::None}, 2, "", {"PAGAMENTO", "HOTEL NY", "TAXI'S", "LOJA ISENTA"}},
        {{G::None, G::None, G::None}, 1, "Ordenação de grupos incorreta, selecione no mínimo 1 grupo.", {}},
        {{G::Companhia, G::None, G::None}, 2, seq, {}},
        {{G::Companhia, G::CentroCusto, G::None}, 3, seq, {}},
        {{G::Companhia, G::None, G::CentroCusto}, 2, seq, {}},
        {{G::None, G::Companhia, G::None}, 1, seq, {}},
    };
    for (const Case& k : cases) {
        QueryChoices c = base();
        c.levels = k.levels;
        c.qtdGrupos = k.qtd;
        BuiltQueries q;
        const Refusal r = BuildQueries(c, &q);
        EXPECT_EQ(r.text, QString::fromUtf8(k.refusal)) << k.qtd;
        if (r.refused()) {
            EXPECT_EQ(r.style, ui::Exclamation);
            continue;
        }
        QStringList got;
        for (const QStringList& row : run(*q.sumario, {"TRA_DescTransa"}))
            got << row[0];
        EXPECT_EQ(got, k.order);
    }

    // Detailed expenses: "Nome/Cartão" at level 1 with "Por Nome" sorts by holder and currency.
    QueryChoices c = base(false);
    c.despesas = true;
    c.order = Order::Nome;
    c.levels = {G::NomeCartao, G::None, G::None};
    c.qtdGrupos = 1;
    c.nomeCartaoTicked = true;
    const BuiltQueries q = build(c);
    // One level may sort by several columns, held together in one string.
    EXPECT_EQ(q.sortColumns[0], "CMR_NomePortador, TRA_CodMoeda");
    EXPECT_EQ(run(*q.despesas, {"TRA_DescTransa"}),
              (QVector<QStringList>{{"PAGAMENTO"}, {"HOTEL NY"}, {"LOJA ISENTA"}, {"TAXI'S"}}));
}

TEST_F(QueriesTest, OutsideTextsChangeNoSql)
{
    // Pasted into a quoted literal, the first would break the statement, the second would add a
    // command and the third would make the cost centre condition match every row. Bound as values,
    // they are merely codes that no row has.
    const QStringList hostile = {"'", "'; DROP TABLE CMR_CardMember; --", "A-10') OR ('1'='1"};
    QueryChoices c = base();
    c.centros = hostile;
    c.despesas = c.extrato = true;
    c.order = Order::Nome;
    const BuiltQueries q = build(c);
    for (const core::ReportQuery* r : {&*q.sumario, &*q.despesas, &*q.extrato}) {
        for (const QString& h : hostile)
            EXPECT_FALSE(r->sql.contains(h));
        EXPECT_TRUE(run(*r, {"CMR_NomePortador"}).isEmpty());
    }
    // A real code added to the same list still finds its rows, so the empty results above come
    // from the texts matching nothing, not from a broken filter.
    c.centros << "A-10";
    EXPECT_EQ(descriptions(c), (QStringList{"LOJA ISENTA", "TAXI'S"}));
    EXPECT_TRUE(core::openStatement(fx_.path(test::kStatement)).hasTable("CMR_CardMember"));
}

TEST_F(QueriesTest, ListsOfAnyLengthBindAsOneValue)
{
    QueryChoices c = base();
    // These run from 300000 to 349999 and match neither holder, so only 234567, added last, can
    // bring rows back.
    for (int i = 0; i < 50000; ++i)
        c.nomes << 300000 + i;
    c.nomes << 234567;
    const BuiltQueries q = build(c);
    // The count stays at one for 50001 entries. A placeholder per entry would grow with the list
    // and could exceed a database's limit on bound values.
    EXPECT_EQ(q.sumario->values.size(), 1);
    EXPECT_EQ(descriptions(c), (QStringList{"PAGAMENTO", "HOTEL NY"}));
}
