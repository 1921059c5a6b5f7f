/*
 * Builds reports from the fixture's data, renders them to PDF and compares the text read back from
 * the pages. In render(), the choices become a query through BuildQueries, BuildReport turns the
 * query into an outcome with template, parameters and report database, and RenderPdf draws that
 * outcome. Further tests check the templates against the report tables, measure the amount
 * columns, and render a report database filled by hand. The suite shares one installation, while
 * the PDFs go to a temporary folder of the single test.
 */
#include "platform/report/Renderer.h"
#include "reports/Builders.h"
#include "tests/platform/ReportSupport.h"
#include "tests/reports/ReportFixture.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

using namespace qor;
using namespace qor::reports;

namespace {

// The installation is created once for the suite and deleted after its last test, so a test should
// not alter its statement or index rows. GoogleTest makes a new object for each test, which gives
// each its own dir_.
class TemplatesTest : public test::UiTest {
protected:
    static void SetUpTestSuite() { fixture_ = new test::ReportInstall; }
    static void TearDownTestSuite()
    {
        delete fixture_;
        fixture_ = nullptr;
    }

    // Builds a report and renders its template to a PDF; the text of its pages, blanks squeezed.
    QString render(ReportKind kind, const std::function<void(QueryChoices&)>& set, const BuildChoices& b,
                   QString* templateName = nullptr, int* pageCount = nullptr)
    {
        // The statement is set before the callback runs, so a caller can still replace it.
        QueryChoices c;
        c.statement = test::kStatement;
        set(c);
        BuiltQueries q;
        EXPECT_FALSE(BuildQueries(c, &q).refused());
        // Takes the first query present, in this order. The callback must ask for one kind of
        // report: the last branch is dereferenced without a check, and with two kinds requested
        // the earlier one would win.
        const core::ReportQuery& query = q.portadores ? *q.portadores
                                         : q.sumario  ? *q.sumario
                                         : q.despesas ? *q.despesas
                                                      : *q.extrato;
        const Outcome o = BuildReport(kind, query, b);
        EXPECT_EQ(o.kind, Outcome::Preview) << o.message.toStdString();
        if (templateName)
            *templateName = o.templateName;
        // Named after the template, so rendering the same template twice in one test writes to the
        // same path.
        const QString pdf = dir_.filePath(o.templateName + ".pdf");
        int pages = 0;
        // The fixed date makes the printed date predictable, 15/07/2024 in the expectations. An
        // empty string means success.
        const QString err = report::RenderPdf(o.report, o.reportDatabase, o.params, pdf, test::fixedDate(), &pages);
        EXPECT_EQ(err, "") << o.templateName.toStdString();
        if (pageCount)
            *pageCount = pages;
        QStringList text;
        for (const QString& page : test::pdfPages(pdf))
            text << test::squeezedLines(page).join('\n');
        // QOR_SCREENSHOT_DIR=<folder> keeps the PDFs to look at.
        if (const QString keep = qEnvironmentVariable("QOR_SCREENSHOT_DIR"); !keep.isEmpty())
            QFile::copy(pdf, QDir(keep).filePath(o.templateName + ".pdf"));
        // The form feed between pages keeps an expected part from matching across a page break.
        return text.join("\n\f\n");
    }

    static test::ReportInstall* fixture_;
    QTemporaryDir dir_;
};

test::ReportInstall* TemplatesTest::fixture_ = nullptr;

// Each part is searched on its own, so the order of the parts is not checked. A table row given as
// one part does prove that its cells stand on one line in that order.
void expectAll(const QString& text, const QStringList& parts, const QString& what)
{
    for (const QString& p : parts)
        EXPECT_TRUE(text.contains(p)) << what.toStdString() << ": no \"" << p.toStdString() << "\" in\n"
                                      << text.toStdString();
}

} // namespace

TEST_F(TemplatesTest, EveryTemplateIsGeneratedAndFitsTheReportTables)
{
    // Runs the generator in its check mode, so python3 must be on the path. A non-zero exit code
    // fails the test and shows what the script printed.
    QProcess gen;
    gen.start("python3", {QStringLiteral(QOR_SOURCE_DIR) + "/tools/gen_report_templates.py", "--check"});
    ASSERT_TRUE(gen.waitForFinished(60000));
    EXPECT_EQ(gen.exitCode(), 0) << gen.readAllStandardOutput().constData();

    db::Database d = db::Database::open(fixture_->reportDb(), db::Key(), db::Mode::ReadOnly);
    int checked = 0;
    for (const QString& name : core::reportFiles()) {
        // The Historico and RelatorioGastos files are left out of both the check and the count.
        if (!name.endsWith(".rpt") || name.startsWith("Historico") || name.startsWith("RelatorioGastos"))
            continue;
        report::Template t;
        ASSERT_EQ(report::LoadTemplate(ReportFolderFile(name), &t), "") << name.toStdString();
        EXPECT_EQ(report::Check(t, d, {}), "") << name.toStdString();
        ++checked;
    }
    // The total agrees with what the tests below render: one card holder list, one account
    // statement, 1 + 3 x 2 summaries and 3 + 3 x 2 detailed lists. It also keeps the loop from
    // passing on an empty list, and has to change when a template is added or removed.
    EXPECT_EQ(checked, 18);
}

TEST_F(TemplatesTest, CardHoldersReadBack)
{
    const QString text = render(ReportKind::Portadores,
                                [](QueryChoices& c) {
                                    c.cartoes = true;
                                    // The status is given twice, here for the query and again in
                                    // the build choices; keep the two alike.
                                    c.status = StatusFilter::Todos;
                                    c.companhiasTodas = {10, 20};
                                },
                                {StatusFilter::Todos, {}, 0, false, Order::None});
    // CARLA exists in the index but not in the statement, so her line shows that the index
    // supplies this report. BRUNO counts as cancelled by the flag alone and has no cancellation
    // date to print. The three cards of company 10 include the short number 12345. The apostrophe
    // of D'AVILA comes out as a blank.
    expectAll(text,
              {"Relatório Portadores de Cartão", "Cartões Ativos e Cancelados", "15/07/2024", "Página 1 de 1",
               "Status Companhia Centro de Custo Cartão Portador Matrícula Renovação Cancelamento", "Companhia: 10",
               "Ativo 10 0012 3766-123456-78901 ANA SOUZA F001 05/03/2020",
               "Cancelado 10 0012 3766-111122-22333 CARLA 01/05/2023", "Cartões da companhia 10: 3",
               "Cartões da companhia 20: 1", "Cancelado 20 A-10 3766-987654-32109 BRUNO D AVILA F002 30/06/2021",
               "Total de cartões: 4"},
              "PortadoresCartao");
}

TEST_F(TemplatesTest, AccountStatementReadBack)
{
    int pages = 0;
    const QString text = render(
        ReportKind::Extrato,
        [](QueryChoices& c) {
            c.extrato = true;
            c.order = Order::Cartao;
        },
        {}, nullptr, &pages);
    EXPECT_EQ(pages, 2); // a page per account
    // The total to pay adds the converted dollars to the balance in reais: 50,00 x 3.125 = 156,25,
    // and -100,00 + 156,25 = 56,25. The negative payment counts as a credit and the dollar
    // purchase as a debit in US$. The rates come from TAX_Juros as hundredths, '01234' reading
    // 12,34%.
    expectAll(text,
              {"Relatório de Extrato de Conta", "Portador: ANA SOUZA", "Vencimento: 10/03/2024",
               "Cartão: 376612345678901", "Companhia: 10 - ACME", "Data Descrição Indústria Valor R$ Valor US$",
               "01/03/2024 PAGAMENTO RESTAURANTES -123,45", "02/03/2024 HOTEL NY HOTEIS 50,00",
               "Créditos do período -123,45 Créditos US$ 0,00", "Débitos do período 0,00 Débitos do período 50,00",
               "Saldo a pagar -100,00 Saldo a pagar 50,00", "Dólares convertidos (R$) 156,25 Taxa de conversão 3.125",
               "Total a pagar 56,25", "Portador: BRUNO D AVILA", "03/03/2024 LOJA ISENTA ISENTA 2.500,50",
               "Total a pagar 2.510,50", "Juros Davonia - extrato corrente 12,34%",
               "Encargos por atraso - remuneração 0,75%", "Página 2 de 2"},
              "ExtratoContas");
}

TEST_F(TemplatesTest, SpendingSummaryFamilyReadsBack)
{
    QString name;
    QString text = render(
        ReportKind::Sumario, [](QueryChoices& c) { c.sumario = true; }, {}, &name);
    EXPECT_EQ(name, "SumarioGastos.rpt");
    // Balances are taken from the statement, not worked out from the movements: 100,00 - 123,45
    // would be -23,45, yet the payable balance reads -100,00. The total line does add up its
    // column, as in 100,00 + 5,00 = 105,00.
    expectAll(text,
              {"Relatório Sumário de Gastos",
               "Cartão Portador Centro Companhia Anterior R$ Créditos R$ Débitos R$ A pagar R$ Anterior US$",
               "376612345678901 ANA SOUZA 0012 10 100,00 -123,45 0,00 -100,00 0,00 0,00 50,00 50,00",
               "376698765432109 BRUNO D AVILA A-10 20 5,00 0,00 2.510,50 2.510,50 0,00 0,00 0,00 0,00",
               "Total geral 105,00 -123,45 2.510,50 2.410,50 0,00 0,00 50,00 50,00", "Página 1 de 1"},
              name);

    // Walks the six grouped layouts: one to three levels, with and without a page break.
    for (int levels = 1; levels <= 3; ++levels)
        for (bool salto : {false, true}) {
            BuildChoices b;
            b.levels = {GroupField::Companhia, GroupField::CentroCusto, GroupField::NomeCartao};
            // Clears the levels beyond the count, so that levels = 1 leaves Companhia, None, None.
            for (int k = levels; k < 3; ++k)
                b.levels[k] = GroupField::None;
            b.qtdGrupos = levels;
            b.saltaPagina = salto;
            int pages = 0;
            text = render(
                ReportKind::Sumario,
                [&b, levels](QueryChoices& c) {
                    c.sumario = true;
                    // The query and the build must receive the same levels and count.
                    c.levels = b.levels;
                    c.qtdGrupos = levels;
                },
                b, &name, &pages);
            EXPECT_EQ(name, SumarioTemplate(levels, salto));
            // With the break there is a page for each of the two companies, however many inner
            // levels are used.
            EXPECT_EQ(pages, salto ? 2 : 1) << name.toStdString();
            QStringList parts = {"Companhia: 10", "Subtotal Companhia: 10 100,00 -123,45", "Companhia: 20",
                                 "Total geral 105,00"};
            // Subtotals of inner levels are expected from the second level on, next to those of
            // the company.
            if (levels >= 2)
                parts << "Centro de Custo: A-10"
                      << "Subtotal Centro de Custo: A-10 5,00";
            if (levels == 3)
                parts << "Nome/Cartão: 376612345678901";
            expectAll(text, parts, name);
        }
}

TEST_F(TemplatesTest, DetailedExpensesFamilyReadsBack)
{
    auto base = [](QueryChoices& c) {
        c.despesas = true;
        // Industry 99 is excluded, which drops LOJA ISENTA with its 2.500,50. BRUNO keeps just the
        // taxi of 10,00, so the grand total is -123,45 + 10,00 = -113,45.
        c.excecoes = {99};
    };
    // Shared by the ungrouped and grouped layouts. The page number has to stay the last entry,
    // because the grouped loop removes it by position.
    const QStringList common = {"Relatório Despesas Detalhadas",
                                "Data Cartão Portador Matrícula Centro",
                                "01/03/2024 376612345678901 ANA SOUZA F001 0012 VENDAS 11 PAGAMENTO -123,45 0,00",
                                "02/03/2024 376612345678901 ANA SOUZA F001 0012 VENDAS 13 HOTEL NY 0,00 50,00 3,125",
                                "Total geral -113,45 50,00",
                                "Página 1 de 1"};
    QString name;
    for (Order order : {Order::None, Order::Nome, Order::Cartao}) {
        const QString text = render(
            ReportKind::Despesas,
            [&](QueryChoices& c) {
                base(c);
                // The order goes to the query as well as to the build choices below, where it
                // takes part in choosing the template.
                c.order = order;
            },
            {StatusFilter::None, {}, 0, false, order}, &name);
        EXPECT_EQ(name, DespesasTemplate(0, false, order));
        QStringList parts = common;
        if (order == Order::Nome)
            parts << "Portador: ANA SOUZA"
                  << "Subtotal de ANA SOUZA -123,45 50,00"
                  << "Subtotal de BRUNO D AVILA 10,00 0,00";
        if (order == Order::Cartao)
            parts << "Cartão: 376698765432109 - BRUNO D AVILA"
                  << "Subtotal do cartão 376612345678901 -123,45 50,00";
        expectAll(text, parts, name);
        // Without an order there is nothing to group by, so no subtotal may appear.
        if (order == Order::None) {
            EXPECT_FALSE(text.contains("Subtotal"));
        }
    }
    for (int levels = 1; levels <= 3; ++levels)
        for (bool salto : {false, true}) {
            BuildChoices b;
            // The third level is the industry here, where the summary uses the card.
            b.levels = {GroupField::Companhia, GroupField::CentroCusto, GroupField::Industria};
            for (int k = levels; k < 3; ++k)
                b.levels[k] = GroupField::None;
            b.qtdGrupos = levels;
            b.saltaPagina = salto;
            int pages = 0;
            const QString text = render(
                ReportKind::Despesas,
                [&](QueryChoices& c) {
                    base(c);
                    c.levels = b.levels;
                    c.qtdGrupos = levels;
                },
                b, &name, &pages);
            EXPECT_EQ(name, DespesasTemplate(levels, salto, Order::None));
            EXPECT_EQ(pages, salto ? 2 : 1) << name.toStdString();
            QStringList parts = common;
            // Drops "Página 1 de 1", which does not hold for layouts with a page break; the page
            // count is compared above instead.
            parts.removeLast();
            // The group heading carries the company name besides its number, and the apostrophe of
            // BETA D'OR turns into a blank.
            parts << "Companhia: 10 - ACME"
                  << "Subtotal Companhia: 20 - BETA D OR 10,00 0,00";
            if (levels >= 2)
                parts << "Centro de Custo: 0012 - VENDAS";
            if (levels == 3)
                parts << "Indústria: 13"
                      << "Subtotal Indústria: 11";
            expectAll(text, parts, name);
        }
}

// The widest amount a statement field holds: 13 digits of cents with a sign.
TEST_F(TemplatesTest, EveryAmountColumnHoldsTheLargestAmount)
{
    // Nothing is drawn on this writer; it serves as the device for the font metrics, so that
    // widths are measured at PDF resolution.
    QPdfWriter device(dir_.filePath("medida.pdf"));
    // Converts device dots to millimetres, the unit item widths are compared in: at 1200 dots per
    // inch there are about 47.2 dots to the millimetre.
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    int checked = 0;
    for (const QString& name : QDir(QStringLiteral(QOR_SOURCE_DIR) + "/reports/templates").entryList({"*.rpt"})) {
        report::Template t;
        ASSERT_EQ(report::LoadTemplate(QStringLiteral(QOR_SOURCE_DIR) + "/reports/templates/" + name, &t), "");
        // The pointers lead into t, so t must stay alive and unchanged while they are in use. The
        // group loop has to go by reference for the same reason.
        QVector<const report::Band*> bands = {&t.pageHeader, &t.detail, &t.reportFooter};
        for (const report::Group& g : t.groups)
            bands << &g.header << &g.footer;
        for (const report::Band* b : bands)
            for (const report::Item& it : b->items) {
                // Measures items that consist of a single amount. Items that mix text and amounts,
                // or use another pattern, are passed over.
                if (it.segments.size() != 1 || it.segments[0].format.pattern() != "#,##0.00")
                    continue;
                const report::Segment& s = it.segments[0];
                QFont font(it.font.family);
                font.setPointSizeF(it.font.size);
                font.setBold(it.font.bold);
                const QString widest = s.format.number(report::Decimal::fromUnits(-__int128(9999999999999) * 10000000));
                // Makes sure that the measured text really is the widest amount before its width
                // is relied on.
                ASSERT_EQ(widest, "-99.999.999.999,99");
                const double mm = QFontMetricsF(font, &device).horizontalAdvance(widest) / dotsPerMm;
                EXPECT_LE(mm, it.w) << name.toStdString() << ": " << s.text.toStdString() << " needs " << mm << " mm";
                ++checked;
            }
    }
    // Guards against a pass without measurements, for instance if the pattern compared above
    // changed in the templates.
    EXPECT_GT(checked, 100);
}

// Fills the report tables directly from the schema instead of going through BuildReport, so the
// rows can hold extreme amounts and texts padded with blanks.
TEST_F(TemplatesTest, LargeAmountsAndPaddedTextsReadBackWhole)
{
    const QString dbPath = dir_.filePath("relatorio.db");
    {
        // The inner block closes the database before the renderer opens the same file.
        db::Database d = db::Database::open(dbPath, db::Key(), db::Mode::Create);
        QFile schema(QStringLiteral(QOR_SOURCE_DIR) + "/schema/reports.sql");
        ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
        d.execScript(QString::fromUtf8(schema.readAll()));
        // Column "1" and NomeGrupo1 carry the value and the label of the first group, for the
        // grouped template SumarioGastos1. The label is a literal, so the thirteen values below
        // end with the group value.
        db::Statement sum = d.prepare(
            "INSERT INTO SumarioGastos (EMP_NumComp, CMR_CentroDeCusto, CMR_NumCartaoGasto, CMR_NomePortador, "
            "EMP_SaldoAntR, CreditosR, DebitosR, EMP_SaldoPagarR, EMP_SaldoAntUSD, CreditosUSD, DebitosUSD, "
            "EMP_SaldoPagarUSD, \"1\", NomeGrupo1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'Companhia')");
        // Amounts are stored as formatted Brazilian texts, so the totals prove that the report can
        // read them back as numbers: 123.456.789,01 + 12.730,50 = 123.469.519,51.
        sum.execute({10, "0012", qint64(376612345678901), "CONTA CENTRAL", "123.456.789,01", "-24.691.356,91",
                     "99.999.999.999,99", "-99.999.999.999,99", "-99.999.999.999,99", "-1.197,90", "12.345,67",
                     "1.234.567.890,12", "10"});
        sum.execute({10, "0012", qint64(376612345678902), "ANA SOUZA", "12.730,50", "-1.197,90", "0,00", "11.532,60",
                     "0,00", "0,00", "0,00", "0,00", "10"});
        // The trailing blanks in the name and the description must not make the texts count as too
        // long for their columns.
        d.exec("INSERT INTO DespesasDetalhadas (EMP_NumComp, CMR_NumCartaoGasto, CMR_NomePortador, TRA_DtTransa, "
               "TRA_DescTransa, TRA_ValTransa_Real, TRA_ValTransa_Dolar) VALUES (10, 376612345678901, "
               "'ANA SOUZA                     ', '2024-03-01', 'PAGAMENTO RECEBIDO                      ', "
               "'-24.691.356,91', '0,00')");
    }
    for (const QString& name : {QStringLiteral("SumarioGastos.rpt"), QStringLiteral("SumarioGastos1.rpt"),
                                QStringLiteral("DespesasDetalhadas.rpt")}) {
        report::Template t;
        ASSERT_EQ(report::LoadTemplate(ReportFolderFile(name), &t), "");
        const QString pdf = dir_.filePath(name + ".pdf");
        ASSERT_EQ(report::RenderPdf(t, dbPath, {}, pdf, test::fixedDate()), "") << name.toStdString();
        const QString text = test::pdfPages(pdf).join('\n');
        // U+2026 is the ellipsis, taken here as the mark of a text cut to fit its column. The
        // check runs on the raw text, before blanks are squeezed.
        EXPECT_FALSE(text.contains(QChar(0x2026))) << name.toStdString() << "\n" << text.toStdString();
        const QString squeezed = test::squeezedLines(text).join('\n');
        // The plain and the grouped summary must both show the same card row and grand total.
        if (name.startsWith("Sumario")) {
            expectAll(squeezed,
                      {"CONTA CENTRAL 0012 10 123.456.789,01 -24.691.356,91 99.999.999.999,99 -99.999.999.999,99 "
                       "-99.999.999.999,99 -1.197,90 12.345,67 1.234.567.890,12",
                       "Total geral 123.469.519,51 -24.692.554,81 99.999.999.999,99 -99.999.988.467,39 "
                       "-99.999.999.999,99 -1.197,90 12.345,67 1.234.567.890,12"},
                      name);
        } else {
            expectAll(squeezed, {"ANA SOUZA", "PAGAMENTO RECEBIDO -24.691.356,91 0,00", "Total geral -24.691.356,91"},
                      name);
        }
    }
}
