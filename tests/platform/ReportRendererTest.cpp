/*
 * Renders report templates over a small SQLite database into PDF files and reads the text of the
 * pages back to check layout, totals, parameters and refusals. The fixture builds a fresh database
 * and an output path for every test; a JSON template is parsed and handed to report::RenderPdf,
 * which takes file paths, or to report::Render, which takes an open connection and a writer. Both
 * return an error text that is empty on success. Tests of failure also check that nothing was
 * painted and that the data stayed as it was.
 */
#include "tests/platform/ReportSupport.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QPageRanges>
#include <QPdfWriter>

using namespace qor;
using test::ReportRow;

namespace {

// Amounts are stored on purpose as text with a decimal comma, as an integer and as a real, so sums
// must read all three. ACME gives 1.234,56 - 10 = 1.224,56 for CC1 and 0,1 + 0,2 = 0,30 for CC2.
// CC1 occurs in both companies, so a change of company must start a new centre group even where
// the centre's name could repeat.
const QVector<ReportRow> kRows = {
    {"ACME", "CC1", "Ana", "1.234,56", "2024-03-05 00:00:00"},
    {"ACME", "CC1", "Bruno", qint64(-10), "2024-03-06 00:00:00"},
    {"ACME", "CC2", "Carla", 0.1, "2024-03-07 00:00:00"},
    {"ACME", "CC2", "Davi", "0,2", "2024-03-08 00:00:00"},
    {"BETA", "CC1", "Eva", "999.999,99", "2024-04-01 00:00:00"},
    {"BETA", "CC1", "Fábio", "0,01", "2024-04-02 00:00:00"},
};

// Two levels (company, cost centre) with counts and sums; `pageBreak` starts a page per company.
QByteArray groupedTemplate(bool pageBreak, const QString& query = {})
{
    // PAGEBREAK and QUERY are markers replaced below as plain text. The groups run from the outer
    // level to the inner one, and positions and heights are in millimetres.
    QString json = R"({
  "format": "qor-report", "version": 1, "title": "Gastos por companhia",
  "page": {"size": "A4", "orientation": "portrait", "margins": 10},
  "query": "QUERY",
  "parameters": [{"name": "Titulo", "default": "Sem título"}, {"name": "Empresa"}],
  "groups": [
    {"field": "Empresa", "pageBreak": PAGEBREAK,
     "header": {"height": 7, "items": [{"type": "text", "text": "Companhia: {field:Empresa}", "x": 0, "y": 0, "w": 120, "h": 7,
                                          "font": {"bold": true}}]},
     "footer": {"height": 7, "items": [
        {"type": "text", "text": "Total {field:Empresa}", "x": 0, "y": 0, "w": 80, "h": 7},
        {"type": "count", "x": 80, "y": 0, "w": 20, "h": 7, "align": "right"},
        {"type": "sum", "field": "Valor", "format": "#,##0.00", "x": 140, "y": 0, "w": 50, "h": 7, "align": "right"},
        {"type": "line", "x": 0, "y": 0.2, "x2": 190, "y2": 0.2}]}},
    {"field": "Centro",
     "header": {"height": 6, "items": [{"type": "text", "text": "Centro: {field:Centro}", "x": 5, "y": 0, "w": 100, "h": 6}]},
     "footer": {"height": 6, "items": [
        {"type": "text", "text": "Subtotal {field:Centro}", "x": 5, "y": 0, "w": 75, "h": 6},
        {"type": "sum", "field": "Valor", "format": "#,##0.00", "x": 140, "y": 0, "w": 50, "h": 6, "align": "right"}]}}
  ],
  "bands": {
    "pageHeader": {"height": 12, "items": [
        {"type": "parameter", "name": "Titulo", "x": 0, "y": 0, "w": 140, "h": 8, "font": {"size": 12}},
        {"type": "text", "text": "{field:Empresa}", "x": 110, "y": 0, "w": 30, "h": 8},
        {"type": "date", "x": 150, "y": 0, "w": 40, "h": 8, "align": "right"},
        {"type": "box", "x": 0, "y": 9, "w": 190, "h": 2.5}]},
    "detail": {"height": 5, "items": [
        {"type": "field", "field": "Portador", "x": 10, "y": 0, "w": 60, "h": 5},
        {"type": "field", "field": "Data", "format": "dd/mm/yyyy", "x": 80, "y": 0, "w": 30, "h": 5},
        {"type": "field", "field": "Valor", "format": "#,##0.00", "x": 140, "y": 0, "w": 50, "h": 5, "align": "right"}]},
    "reportFooter": {"height": 8, "items": [
        {"type": "text", "text": "Total geral", "x": 0, "y": 0, "w": 80, "h": 8},
        {"type": "count", "x": 80, "y": 0, "w": 20, "h": 8, "align": "right"},
        {"type": "sum", "field": "Valor", "format": "#,##0.00", "x": 140, "y": 0, "w": 50, "h": 8, "align": "right"}]},
    "pageFooter": {"height": 6, "items": [{"type": "pageNumber", "x": 130, "y": 0, "w": 60, "h": 6, "align": "right"}]}
  }
})";
    json.replace("PAGEBREAK", pageBreak ? "true" : "false");
    // The query goes into a JSON string as it is, so callers must escape it themselves: a line
    // break is passed as a backslash and an "n". An empty query means the default one, which sorts
    // by the group fields so that each group's rows stay together.
    json.replace("QUERY", query.isEmpty() ? "SELECT Empresa, Centro, Portador, Valor, Data FROM Gastos ORDER BY "
                                            "Empresa, Centro, Seq"
                                          : query);
    return json.toUtf8();
}

// GoogleTest builds a new fixture for each test, so changes to the database do not reach the next
// one. The order of the fields matters: `dir` must exist before the two paths below are made from
// it.
class ReportRenderer : public test::UiTest {
protected:
    QTemporaryDir dir;
    QString dbPath = test::makeReportDb(dir.filePath("relatorio.db"), kRows);
    QString pdf = dir.filePath("saida.pdf");

    // For reports that should succeed: records a failure if there is an error text, then returns
    // the text of each page. The fixed date makes the printed date the same on every run, and
    // `pages`, when given, receives the page count.
    QStringList render(const report::Template& t, const report::ParamValues& params = {}, int* pages = nullptr)
    {
        const QString err = report::RenderPdf(t, dbPath, params, pdf, test::fixedDate(), pages);
        EXPECT_EQ(err, "");
        return test::pdfPages(pdf);
    }
};

} // namespace

TEST_F(ReportRenderer, GroupsWithExactSumsCountsAndFormats)
{
    int pages = 0;
    const QStringList text =
        render(test::parseTemplate(groupedTemplate(false)), {{"Titulo", "Cartões Ativos"}}, &pages);
    ASSERT_EQ(text.size(), 1);
    EXPECT_EQ(pages, 1);
    const QStringList lines = test::squeezedLines(text[0]);
    // The whole page in order. When the company changes, the inner footer (Subtotal CC2) comes
    // before the outer one (Total ACME), and only then do the new headers follow. Each level keeps
    // its own sum: 1.224,56 + 0,30 = 1.224,86 for ACME, and with BETA's 1.000.000,00 the report
    // ends at 1.001.224,86.
    const QStringList expected = {
        "Cartões Ativos ACME 15/07/2024", // the page header shows the page's first row
        "Companhia: ACME",
        "Centro: CC1",
        "Ana 05/03/2024 1.234,56",
        "Bruno 06/03/2024 -10,00",
        "Subtotal CC1 1.224,56",
        "Centro: CC2",
        "Carla 07/03/2024 0,10",
        "Davi 08/03/2024 0,20",
        "Subtotal CC2 0,30",     // a real 0.1 plus "0,2": no float drift
        "Total ACME 4 1.224,86", // the footer shows its own group's field, not the next row's
        "Companhia: BETA",
        "Centro: CC1",
        "Eva 01/04/2024 999.999,99",
        "Fábio 02/04/2024 0,01",
        "Subtotal CC1 1.000.000,00",
        "Total BETA 2 1.000.000,00",
        "Total geral 6 1.001.224,86",
        "Página 1 de 1",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(ReportRenderer, PageBreakAtLevelOneStartsAPagePerGroup)
{
    int pages = 0;
    const QStringList text = render(test::parseTemplate(groupedTemplate(true)), {}, &pages);
    ASSERT_EQ(text.size(), 2);
    EXPECT_EQ(pages, 2);
    EXPECT_TRUE(text[0].contains("Total ACME"));
    // The page header shows the company of the page's first row, so even the header of page one
    // must not mention BETA.
    EXPECT_FALSE(text[0].contains("BETA"));
    // Page one already prints the total of two, so the page count has to be known before that page
    // is finished.
    EXPECT_TRUE(text[0].contains("Página 1 de 2"));
    EXPECT_TRUE(text[0].contains("Sem título")); // the parameter's default
    const QStringList second = test::squeezedLines(text[1]);
    ASSERT_GE(second.size(), 3);
    EXPECT_EQ(second[0], "Sem título BETA 15/07/2024");
    EXPECT_EQ(second[1], "Companhia: BETA"); // right under the page header
    // The grand total runs on across the page break: four rows from ACME and two from BETA.
    EXPECT_TRUE(second.contains("Total geral 6 1.001.224,86"));
    EXPECT_EQ(second.last(), "Página 2 de 2");
}

TEST_F(ReportRenderer, LongDetailRunsOverPagesWithPageNOfM)
{
    QVector<ReportRow> rows;
    // Numbers padded to three digits, as in "Portador 007", let each line be compared exactly.
    for (int i = 1; i <= 300; ++i)
        rows.push_back({"ACME", "CC1", QStringLiteral("Portador %1").arg(i, 3, 10, QChar('0')), "1,00", ""});
    // The fixture has already filled this file with kRows; it is removed so that the new database
    // holds only the rows made here.
    QFile::remove(dbPath);
    test::makeReportDb(dbPath, rows);
    const QByteArray json =
        R"({"format": "qor-report", "version": 1, "query": "SELECT Portador, Valor FROM Gastos ORDER BY Seq",
      "bands": {
        "pageHeader": {"height": 12, "items": [{"type": "text", "text": "Lista", "x": 0, "y": 0, "w": 50, "h": 8}]},
        "detail": {"height": 5, "items": [{"type": "field", "field": "Portador", "x": 0, "y": 0, "w": 60, "h": 5},
                                          {"type": "field", "field": "Valor", "x": 100, "y": 0, "w": 30, "h": 5, "align": "right"}]},
        "reportFooter": {"height": 6, "items": [{"type": "sum", "field": "Valor", "format": "#,##0.00", "x": 100, "y": 0, "w": 30, "h": 6, "align": "right"}]},
        "pageFooter": {"height": 6, "items": [{"type": "text", "text": "Página {page} de {pages}", "x": 0, "y": 0, "w": 60, "h": 6}]}}})";
    int pages = 0;
    const QStringList text = render(test::parseTemplate(json), {}, &pages);
    // 277 mm of printable height less header and footer leave room for 51 lines of 5 mm.
    ASSERT_EQ(pages, 6);
    ASSERT_EQ(text.size(), 6);
    // The number of the row expected next. It is carried over from page to page, so a row lost,
    // repeated or out of order at a page break shows up at once.
    int next = 1;
    for (int p = 0; p < text.size(); ++p) {
        const QStringList lines = test::squeezedLines(text[p]);
        EXPECT_EQ(lines.first(), "Lista");
        EXPECT_EQ(lines.last(), QStringLiteral("Página %1 de 6").arg(p + 1));
        for (const QString& l : lines)
            if (l.startsWith("Portador ")) {
                EXPECT_EQ(l, QStringLiteral("Portador %1 1,00").arg(next, 3, 10, QChar('0')));
                ++next;
            }
        // Full pages hold 51 rows plus the header and the footer line; the last page is shorter
        // and also has the total.
        if (p < 5) {
            EXPECT_EQ(lines.size(), 51 + 2) << "page " << p + 1;
        }
    }
    EXPECT_EQ(next, 301); // every row once, in order
    EXPECT_TRUE(test::squeezedLines(text[5]).contains("300,00"));
}

TEST_F(ReportRenderer, OnlyThePagesAskedForArePainted)
{
    report::Template t = test::parseTemplate(groupedTemplate(true));
    db::Database d = db::Database::open(dbPath, db::Key(), db::Mode::ReadOnly);
    {
        // The block ends the writer's life before the file is read back, so the PDF is complete by
        // then.
        QPdfWriter writer(pdf);
        QPageRanges ranges;
        ranges.addPage(2);
        writer.setPageRanges(ranges);
        int pages = 0;
        EXPECT_EQ(report::Render(t, d, {}, writer, test::fixedDate(), &pages), "");
        // The count covers the whole report, not the pages painted, which is why the single page
        // in the file still says "2 de 2".
        EXPECT_EQ(pages, 2);
    }
    const QStringList text = test::pdfPages(pdf);
    ASSERT_EQ(text.size(), 1);
    EXPECT_TRUE(text[0].contains("Companhia: BETA"));
    EXPECT_TRUE(text[0].contains("Página 2 de 2"));
}

TEST_F(ReportRenderer, AnythingButOneReadOnlySelectIsRefused)
{
    const QStringList refused = {
        "DELETE FROM Gastos",
        "UPDATE Gastos SET Valor = 0",
        "SELECT Empresa FROM Gastos; DELETE FROM Gastos",
        "SELECT Empresa FROM Gastos; SELECT 1",
        "WITH t AS (SELECT 1) DELETE FROM Gastos",
        "INSERT INTO Gastos (Seq) SELECT 99",
        "CREATE TABLE Outra (a)",
        "DROP TABLE Gastos",
        "PRAGMA table_info(Gastos)",
        "ATTACH DATABASE 'outra.db' AS outra",
        "BEGIN",
        "",
    };
    // A read-write connection: the refusal itself must hold, not only the read-only open.
    db::Database d = db::Database::open(dbPath, db::Key(), db::Mode::ReadWrite);
    for (const QString& sql : refused) {
        report::Template t;
        // A valid template is parsed first and its query swapped afterwards, so the refusal has to
        // come from Render and not from the parser. It also lets the empty query through, which
        // groupedTemplate would replace with its default.
        ASSERT_EQ(report::ParseTemplate(
                      groupedTemplate(false, "SELECT Empresa, Centro, Portador, Valor, Data FROM Gastos"), &t),
                  "");
        t.query = sql;
        {
            QPdfWriter writer(pdf);
            const QString err = report::Render(t, d, {}, writer);
            EXPECT_NE(err, "") << sql.toStdString();
        }
        // The writer may have created the file, so its size is what shows that nothing was
        // painted; a file that does not exist also counts as size 0.
        EXPECT_EQ(QFileInfo(pdf).size(), 0) << "painted for " << sql.toStdString();
        // Removed so that the next statement is judged by its own output.
        QFile::remove(pdf);
        // Checked after each statement, so a lost or added row is reported with the SQL that
        // caused it.
        EXPECT_EQ(d.scalar("SELECT count(*) FROM Gastos").toInt(), 6) << sql.toStdString();
    }
    // SQLite would create this file in the process's current folder or wherever the path leads;
    // none may turn up beside the report database.
    EXPECT_FALSE(QFile::exists(dir.filePath("outra.db")));
    EXPECT_TRUE(
        report::Check(test::parseTemplate(groupedTemplate(false, "DELETE FROM Gastos")), d, {}).contains("SELECT"));

    // Comments and a closing semicolon are fine.
    const report::Template ok = test::parseTemplate(groupedTemplate(
        false,
        "-- por companhia\\nSELECT Empresa, Centro, Portador, Valor, Data FROM Gastos ORDER BY Empresa, Seq; -- fim"));
    // The "\\n" in the source reaches the JSON as an escape and becomes a real line break, which
    // ends the leading "--" comment; otherwise the whole query would be part of it.
    EXPECT_EQ(report::Check(ok, d, {}), "");
}

TEST_F(ReportRenderer, BadTemplatesAndValuesPaintNothing)
{
    struct Case {
        const char* name;
        QString query;
        QByteArray from, to; // a change to the grouped template
        QString expected;    // part of the error text
    };
    // A case spoils the template either through its query or through one replacement, and an empty
    // `from` means no replacement. The expected part is the offending name, so the error must tell
    // the template's author what to look for; for "?" it is the named form to use instead.
    const QVector<Case> cases = {
        {"unknown field",
         {},
         R"("field": "Portador")",
         R"("field": "Inexistente")",
         "campo desconhecido \"Inexistente\""},
        {"unknown group field", {}, R"("field": "Centro")", R"("field": "CentroX")", "CentroX"},
        {"unknown field in text", {}, "{field:Empresa}", "{field:Companhia}", "Companhia"},
        {"query that does not run", "SELECT * FROM Inexistente", {}, {}, "Inexistente"},
        {"named parameter not declared", "SELECT * FROM Gastos WHERE Empresa = :Outra", {}, {}, "Outra"},
        {"positional parameter", "SELECT * FROM Gastos WHERE Empresa = ?", {}, {}, ":Nome"},
    };
    for (const Case& c : cases) {
        QByteArray json = groupedTemplate(false, c.query);
        if (!c.from.isEmpty())
            json.replace(c.from, c.to);
        const report::Template t = test::parseTemplate(json);
        const QString err = report::RenderPdf(t, dbPath, {}, pdf);
        EXPECT_TRUE(err.contains(c.expected)) << c.name << ": " << err.toStdString();
        // All cases share one output path, so a file left by one would also fail those after it.
        // RenderPdf must not even leave an empty file behind.
        EXPECT_FALSE(QFile::exists(pdf)) << c.name;
    }

    // A summed value that is no number stops the report before anything is painted.
    db::Database::open(dbPath, db::Key()).exec("UPDATE Gastos SET Valor = 'doze' WHERE Portador = 'Eva'");
    // Eva is the fifth row, so a renderer that added up while painting would already have put four
    // good rows on the page.
    const QString err = report::RenderPdf(test::parseTemplate(groupedTemplate(false)), dbPath, {}, pdf);
    EXPECT_TRUE(err.contains("doze") && err.contains("Valor")) << err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));

    // A missing report database.
    EXPECT_NE(report::RenderPdf(test::parseTemplate(groupedTemplate(false)), dir.filePath("nada.db"), {}, pdf), "");
    // SQLite creates a missing database when it is opened in its default way; a wrong path must
    // give an error and no new file.
    EXPECT_FALSE(QFile::exists(dir.filePath("nada.db")));
}

TEST_F(ReportRenderer, ParametersAreBoundNeverSpliced)
{
    const report::Template t = test::parseTemplate(groupedTemplate(
        false,
        "SELECT Empresa, Centro, Portador, Valor, Data FROM Gastos WHERE Empresa = :Empresa ORDER BY Centro, Seq"));

    // The parameter is declared as "Titulo" and given as "titulo". "Empresa" feeds the query's
    // :Empresa, which leaves BETA's two rows.
    QStringList text = render(t, {{"Empresa", "BETA"}, {"titulo", "Cartões Cancelados"}});
    ASSERT_EQ(text.size(), 1);
    EXPECT_TRUE(text[0].contains("Cartões Cancelados")); // names match without regard to case
    EXPECT_FALSE(text[0].contains("ACME"));
    EXPECT_TRUE(test::squeezedLines(text[0]).contains("Total geral 2 1.000.000,00"));

    // Bound as a value, this is just a company name that matches no row, hence a valid report with
    // a count of 0. Pasted into the SQL it would end the string and start a second statement.
    text = render(t, {{"Empresa", "'; DROP TABLE Gastos; --"}});
    ASSERT_EQ(text.size(), 1);
    EXPECT_TRUE(test::squeezedLines(text[0]).contains("Total geral 0 0,00"));
    EXPECT_EQ(db::Database::open(dbPath, db::Key(), db::Mode::ReadOnly).scalar("SELECT count(*) FROM Gastos").toInt(),
              6);

    // A parameter the template does not declare is an error, not something to ignore. It gets a
    // path of its own because `pdf` already exists from the renders above.
    const QString err = report::RenderPdf(t, dbPath, {{"Outro", 1}}, dir.filePath("x.pdf"));
    EXPECT_TRUE(err.contains("Outro")) << err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("x.pdf")));
}

TEST_F(ReportRenderer, EmptyResultGivesOnePageWithTotals)
{
    // WHERE 0 is false for every row, so no group ever opens. The page break per company is on, to
    // show that it adds no page when there is no company.
    const report::Template t =
        test::parseTemplate(groupedTemplate(true, "SELECT Empresa, Centro, Portador, Valor, Data FROM Gastos WHERE 0"));
    int pages = 0;
    const QStringList text = render(t, {}, &pages);
    EXPECT_EQ(pages, 1);
    ASSERT_EQ(text.size(), 1);
    const QStringList lines = test::squeezedLines(text[0]);
    // The report footer is printed even without rows, with a count of 0 and a sum formatted like
    // any other.
    EXPECT_TRUE(lines.contains("Total geral 0 0,00"));
    EXPECT_FALSE(text[0].contains("Companhia:"));
}

TEST_F(ReportRenderer, PdfIsOwnerOnlyAndUsesTheFixedFont)
{
    render(test::parseTemplate(groupedTemplate(false)));
    // Masks the read and write rights of group and others; the result must be empty.
    EXPECT_EQ(QFileInfo(pdf).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    // pdffonts is an outside program and has to be installed; if it cannot start, the wait returns
    // false and the test fails here.
    QProcess p;
    p.start("pdffonts", {pdf});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString fonts = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(fonts.contains("DejaVuSans")) << fonts.toStdString();
    // The bold face is used by the company header, the one item in the template that asks for
    // bold.
    EXPECT_TRUE(fonts.contains("DejaVuSans-Bold")) << fonts.toStdString();
}

TEST_F(ReportRenderer, AFooterNeverStartsAPage)
{
    // However many lines the only group holds, the page that carries its footers also carries its
    // last line: no page begins (below its header) with a subtotal or a total.
    for (int n = 44; n <= 52; ++n) {
        // The row counts straddle the edge of the page. Of 259 mm the two group headers take 13
        // and the three total bands 6 + 7 + 8 = 21, so 45 rows (225 mm) fill the page exactly.
        // From 46 on the totals no longer all fit, and from 50 on the rows themselves run over.
        QVector<ReportRow> rows;
        for (int i = 1; i <= n; ++i)
            rows.push_back({"ACME", "CC1", QStringLiteral("Portador %1").arg(i), "1,00", ""});
        QFile::remove(dbPath);
        test::makeReportDb(dbPath, rows);
        const QStringList text = render(test::parseTemplate(groupedTemplate(false)));
        ASSERT_FALSE(text.isEmpty());
        int lines = 0;
        for (int p = 0; p < text.size(); ++p) {
            const QStringList page = test::squeezedLines(text[p]);
            // The page header, at least one line of the report and the page footer; this also
            // makes page[1] below valid.
            ASSERT_GE(page.size(), 3) << n << " rows, page " << p + 1;
            EXPECT_TRUE(page[1].startsWith("Portador ") || page[1].startsWith("Companhia:"))
                << n << " rows, page " << p + 1 << " starts with " << page[1].toStdString();
            for (const QString& l : page)
                lines += l.startsWith("Portador ");
        }
        // Moving a row along with its footers must neither drop it nor print it twice.
        EXPECT_EQ(lines, n);
        // A single arg() fills both %1, as each row is worth 1,00: 44 rows give "Total geral 44
        // 44,00".
        EXPECT_TRUE(test::squeezedLines(text.last()).contains(QStringLiteral("Total geral %1 %1,00").arg(n)));
    }
}

TEST_F(ReportRenderer, AmountsAreNeverCutTextIsTrimmedBeforeItIsCut)
{
    QFile::remove(dbPath);
    test::makeReportDb(dbPath, {{"ACME", "CC1", "ANA SOUZA" + QString(40, ' '), "123.456.789.012,34", ""},
                                {"ACME", "CC1", "BRUNO DE OLIVEIRA ALBUQUERQUE", "-24.691.356,91", ""}});
    // Columns far too narrow for the amounts; the name column holds "ANA SOUZA" but not its blanks.
    const QByteArray json =
        R"({"format": "qor-report", "version": 1, "query": "SELECT Portador, Valor FROM Gastos ORDER BY Seq",
      "font": {"size": 9},
      "bands": {
        "detail": {"height": 6, "items": [{"type": "field", "field": "Portador", "x": 0, "y": 0, "w": 22, "h": 6},
                                          {"type": "field", "field": "Valor", "format": "#,##0.00", "x": 60, "y": 0, "w": 12, "h": 6, "align": "right"}]},
        "reportFooter": {"height": 6, "items": [{"type": "sum", "field": "Valor", "format": "#,##0.00", "x": 60, "y": 0, "w": 10, "h": 6, "align": "right"}]}}})";
    const QStringList text = render(test::parseTemplate(json));
    ASSERT_EQ(text.size(), 1);
    const QStringList lines = test::squeezedLines(text[0]);
    // Two rows and the sum; this template has no page header or footer.
    ASSERT_EQ(lines.size(), 3) << text[0].toStdString();
    // The 40 blanks after the name are removed before its width is measured, so it fits and gets
    // no "…".
    EXPECT_EQ(lines[0], "ANA SOUZA 123.456.789.012,34");
    // A name that is too long even when trimmed is cut and marked with "…", while the amount
    // beside it stays whole although its column is only 12 mm wide: a shortened number would read
    // as a different one.
    EXPECT_TRUE(lines[1].startsWith("BRUNO DE") && lines[1].contains("… -24.691.356,91")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "123.432.097.655,43");
}
