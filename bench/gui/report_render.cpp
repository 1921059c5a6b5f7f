// Report render speed: a detail-and-two-groups template over N rows of a report database into a
// PDF, against the same texts at the same places drawn by QPainter straight onto a QPdfWriter.
// Prints pages/s of both, their ratio and the peak memory. Then the report window's company tick on
// a statement of N cards: the time to refill the cost-centre, name, card and employee-number lists.
//
//   bench_report_render [rows=1000000] [cards=50000]     (0 skips a part)
#include "bench/BenchSupport.h"
#include "core/Config.h"
#include "core/Databases.h"
#include "platform/db/Database.h"
#include "platform/report/Format.h"
#include "platform/report/Renderer.h"
#include "platform/report/Template.h"
#include "reports/gui/frmParametroTOV.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace qor;

namespace {

// The query sorts by Empresa and Centro in the order of the groups, since a group breaks where its
// field changes. Positions are in millimetres: A4 landscape less two margins of 10 leaves 277,
// which is where the amount column ends (237 + 40). drawDirect repeats the query, positions and
// heights by hand, so a change here has to be made there as well or the two speeds no longer
// compare.
const QByteArray kTemplate = R"({
  "format": "qor-report", "version": 1, "title": "Despesas",
  "page": {"size": "A4", "orientation": "landscape", "margins": 10},
  "query": "SELECT Empresa, Centro, Portador, Cartao, Data, Descricao, Valor FROM Despesas ORDER BY Empresa, Centro, Seq",
  "groups": [
    {"field": "Empresa",
     "header": {"height": 6, "items": [{"type": "text", "text": "Companhia: {field:Empresa}", "x": 0, "y": 0, "w": 150, "h": 6}]},
     "footer": {"height": 6, "items": [{"type": "text", "text": "Total {field:Empresa}", "x": 0, "y": 0, "w": 150, "h": 6},
                                       {"type": "sum", "field": "Valor", "format": "#,##0.00", "x": 237, "y": 0, "w": 40, "h": 6, "align": "right"}]}},
    {"field": "Centro",
     "header": {"height": 6, "items": [{"type": "text", "text": "Centro: {field:Centro}", "x": 5, "y": 0, "w": 150, "h": 6}]},
     "footer": {"height": 6, "items": [{"type": "text", "text": "Subtotal {field:Centro}", "x": 5, "y": 0, "w": 150, "h": 6},
                                       {"type": "sum", "field": "Valor", "format": "#,##0.00", "x": 237, "y": 0, "w": 40, "h": 6, "align": "right"}]}}
  ],
  "bands": {
    "pageHeader": {"height": 10, "items": [{"type": "text", "text": "Despesas Detalhadas", "x": 0, "y": 0, "w": 150, "h": 8}]},
    "detail": {"height": 4.5, "items": [
      {"type": "field", "field": "Data", "format": "dd/mm/yyyy", "x": 10, "y": 0, "w": 22, "h": 4.5},
      {"type": "field", "field": "Cartao", "x": 33, "y": 0, "w": 40, "h": 4.5},
      {"type": "field", "field": "Portador", "x": 75, "y": 0, "w": 60, "h": 4.5},
      {"type": "field", "field": "Descricao", "x": 137, "y": 0, "w": 95, "h": 4.5},
      {"type": "field", "field": "Valor", "format": "#,##0.00", "x": 237, "y": 0, "w": 40, "h": 4.5, "align": "right"}]},
    "reportFooter": {"height": 6, "items": [{"type": "sum", "field": "Valor", "format": "#,##0.00", "x": 237, "y": 0, "w": 40, "h": 6, "align": "right"}]},
    "pageFooter": {"height": 6, "items": [{"type": "pageNumber", "x": 217, "y": 0, "w": 60, "h": 6, "align": "right"}]}
  }
})";

// Whole megabytes, as ru_maxrss is in kilobytes on Linux. The peak covers the process so far, so
// each figure printed in main includes the stages before it, the list refill among them.
long peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

void generate(const QString& path, int rows)
{
    db::Database d = db::Database::open(path, db::Key(), db::Mode::Create);
    d.exec("CREATE TABLE Despesas (Seq INTEGER, Empresa TEXT, Centro TEXT, Portador TEXT, Cartao TEXT, Data TEXT, "
           "Descricao TEXT, Valor TEXT)");
    // One transaction around all inserts; otherwise SQLite would commit each row on its own and
    // making a million rows would take far longer.
    db::Transaction tx(d);
    db::Statement ins = d.prepare("INSERT INTO Despesas VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < rows; ++i) {
        // A company has 50,000 rows in 25 centres of 2,000, so a million rows make 20 companies.
        // Row 123456 falls in company index 2 and centre index 61 % 25 = 11, written as "3 -
        // EMPRESA 3" and "CC012 - CENTRO 012".
        const int company = i / 50000, centre = (i / 2000) % 25;
        // The LL suffix makes the product 64-bit: at a million rows it reaches about 7.9 billion,
        // beyond an int. The result runs from -20000 to 479999 cents; row 100 gives 791900 %
        // 500000 - 20000 = 271900, stored as "2719,00".
        const qint64 cents = (i * 7919LL) % 500000 - 20000;
        // Seq keeps the row order within a centre. Days stop at 28, so each generated date exists
        // in its month. Amounts are stored as text with a decimal comma and two digits of cents.
        ins.execute({i, QStringLiteral("%1 - EMPRESA %1").arg(company + 1),
                     QStringLiteral("CC%1 - CENTRO %1").arg(centre + 1, 3, 10, QChar('0')),
                     QStringLiteral("PORTADOR %1").arg(i % 50000),
                     QStringLiteral("3782-822463-%1").arg(i % 100000, 5, 10, QChar('0')),
                     QStringLiteral("2024-%1-%2 00:00:00")
                         .arg(i % 12 + 1, 2, 10, QChar('0'))
                         .arg(i % 28 + 1, 2, 10, QChar('0')),
                     QStringLiteral("ESTABELECIMENTO %1").arg(i % 977),
                     QString::number(cents / 100) + ',' + QString::number(qAbs(cents % 100)).rightJustified(2, '0')});
    }
    tx.commit();
}

// The same rows, group lines and page lines at the same places, drawn directly.
int drawDirect(const QString& dbPath, const QString& pdf)
{
    db::Database d = db::Database::open(dbPath, db::Key(), db::Mode::ReadOnly);
    // The same statement as in the template, so both sides pay for the same sort. Columns are
    // fetched by position below, so the order of the select list matters.
    db::Statement st = d.prepare(
        "SELECT Empresa, Centro, Portador, Cartao, Data, Descricao, Valor FROM Despesas ORDER BY Empresa, Centro, Seq");
    QPdfWriter w(pdf);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                QPageLayout::Millimeter));
    // Declared after the writer, so it is destroyed first and ends the painting while the device
    // still exists. That happens on return, so the time main takes includes finishing the PDF.
    QPainter p(&w);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8);
    p.setFont(font);
    // Device units per millimetre; the coordinates below are in millimetres and are scaled only
    // when drawn.
    const double mm = w.logicalDpiX() / 25.4;
    // Top of the page footer, 6 mm above the lower margin: about 190 - 6 = 184 mm on this page.
    const double bottom = w.height() / mm - 6;
    // Measured against the writer, because screen metrics would give widths and heights at another
    // resolution.
    QFontMetricsF fm(font, &w);
    // drawText takes the baseline, so the text is centred in its band height h and then moved down
    // by the ascent.
    const auto text = [&](double x, double y, double h, const QString& s) {
        p.drawText(QPointF(x * mm, y * mm + (h * mm - fm.height()) / 2 + fm.ascent()), s);
    };
    // Parsed once, outside the row loop, so that each row pays only for applying the formats.
    report::Format amount, date;
    report::Format::parse("#,##0.00", &amount);
    report::Format::parse("dd/mm/yyyy", &date);
    int page = 1;
    double y = 0;
    // Sets y to 10, the height of the page header band, so rows start below the title.
    const auto pageTop = [&] {
        text(0, 0, 8, QStringLiteral("Despesas Detalhadas"));
        y = 10;
    };
    // The page number is drawn before newPage(), since a finished page cannot be drawn on again.
    // Counting from y = 10 to 184, a page without group lines takes 38 rows of 4.5 mm; the 39th
    // would end at 185.5 and moves to the next page.
    const auto ensure = [&](double h) {
        if (y + h > bottom) {
            text(217, bottom, 6, QStringLiteral("Página %1").arg(page));
            w.newPage();
            ++page;
            pageTop();
        }
    };
    pageTop();
    QString lastCompany, lastCentre;
    while (st.step()) {
        const QString company = st.column(0).toString(), centre = st.column(1).toString();
        // Both fields are compared, because centre names start again at CC001 in each company. The
        // last values begin empty, so the first row draws both group lines.
        if (company != lastCompany || centre != lastCentre) {
            // Reserves the company and centre lines together, so a page break cannot part them.
            // The same 12 mm is asked for when only the centre changes and 6 mm is used.
            ensure(12);
            if (company != lastCompany) {
                text(0, y, 6, "Companhia: " + company);
                y += 6;
            }
            text(5, y, 6, "Centro: " + centre);
            y += 6;
            lastCompany = company;
            lastCentre = centre;
        }
        ensure(4.5);
        text(10, y, 4.5, date.apply(st.column(4)));
        text(33, y, 4.5, st.column(3).toString());
        text(75, y, 4.5, st.column(2).toString());
        text(137, y, 4.5, st.column(5).toString());
        const QString v = amount.apply(st.column(6));
        // Right alignment by hand: the text starts its own width, turned back into millimetres,
        // before the column's edge at 277.
        text(237 + 40 - fm.horizontalAdvance(v) / mm, y, 4.5, v);
        y += 4.5;
    }
    // ensure() numbers a page only when it leaves it, so the last page gets its number here. With
    // no rows there is still one page.
    text(217, bottom, 6, QStringLiteral("Página %1").arg(page));
    return page;
}

// A statement of `cards` cards in ten companies of 25 cost centres each; a company tick in the report
// window refills four lists.
int listRefill(int cards)
{
    // Holds the installation and the statement until the function returns, the window's lifetime
    // included.
    QTemporaryDir tmp;
    if (bench::makeInstallation(tmp).isEmpty())
        return 1;
    core::ConfigValues folders;
    folders.importDirectory = tmp.filePath("Importados");
    core::config().set(folders);
    // The copy below fails if its target folder does not exist.
    QDir().mkpath(core::config().importDirectory());
    const QString file = QStringLiteral("Vemla001_20240310_20240315101010.DAT");
    const QString path = QDir(core::config().importDirectory()).filePath(file);
    // The statement starts as a copy of the model database, which supplies the tables filled
    // below.
    QFile::copy(core::modelDbPath(), path);
    // QFile::copy carries over the source's permissions, so a read-only model would otherwise give
    // a statement that cannot be written.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    {
        // The block closes this connection before the window is created on the same statement.
        db::Database st = core::openStatement(path);
        db::Transaction tx(st);
        db::Statement member = st.prepare("INSERT INTO CMR_CardMember (CMR_NumComp, CMR_CentroDeCusto, "
                                          "CMR_NumCartaoGasto, CMR_ContaCliente, CMR_NomePortador, CMR_RegFunc) "
                                          "VALUES (?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < cards; ++i) {
            // Cards go round the companies, and the centre code carries the company number: card
            // 37 belongs to company 8 and centre CC812. The centre loop below builds its codes by
            // the same formula, which has to stay equal for cards and centres to match.
            const int company = i % 10 + 1;
            member.execute({company, QStringLiteral("CC%1").arg(company * 100 + i % 25), 376600000000000LL + i * 100LL,
                            i, QStringLiteral("PORTADOR %1").arg(i, 6, 10, QChar('0')), QStringLiteral("F%1").arg(i)});
        }
        for (int company = 1; company <= 10; ++company) {
            st.exec("INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NomeComp) VALUES (?, ?)",
                    {company, QStringLiteral("EMPRESA %1").arg(company)});
            for (int c = 0; c < 25; ++c)
                st.exec(
                    "INSERT INTO CCO_CentroCusto (CCO_NumComp, CCO_CentroDeCusto, CCO_DescricaoCCO) VALUES (?, ?, ?)",
                    {company, QStringLiteral("CC%1").arg(company * 100 + c), QStringLiteral("CENTRO %1").arg(c)});
        }
        tx.commit();
    }
    // The session has to name the statement before the window is built, as the list count is read
    // straight after construction. It takes the file name without its folder.
    core::session().setStatementFile(file);
    QElapsedTimer t;
    t.start();
    reports::frmParametroTOV w;
    std::printf("window loaded with %d cards in %.2f s\n", w.lstNome->count(), t.elapsed() / 1000.0);
    t.restart();
    // No event loop runs here, so the time covers the work done inside the call itself. The counts
    // printed afterwards show how much was refilled.
    w.lstCompanhia->setChecked(0, true);
    const double one = t.elapsed() / 1000.0;
    std::printf(
        "company tick: %d cost centres, %d names, %d cards, %d employee numbers refilled in %.3f s (goal < 1 s)\n",
        w.lstCc->count(), w.lstNome->count(), w.lstNumCartao->count(), w.lstMatricula->count(), one);
    t.restart();
    // click() calls the connected handlers directly, so the refill is timed like the single tick.
    w.Command10->click();
    std::printf("every company ticked: %d names refilled in %.3f s\n", w.lstNome->count(), t.elapsed() / 1000.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin when constructed; a value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int cards = argc > 2 ? std::atoi(argv[2]) : 50000;
    // Runs before the report part, so a failure here ends the program without any rendering. Zero
    // cards skips it.
    if (cards > 0 && listRefill(cards) != 0)
        return 1;
    if (rows <= 0)
        return 0;
    QTemporaryDir tmp;
    const QString dbPath = tmp.filePath("relatorio.db");

    QElapsedTimer t;
    t.start();
    generate(dbPath, rows);
    std::printf("rows: %d, generated in %.1f s, peak %ld MB\n", rows, t.elapsed() / 1000.0, peakMb());

    report::Template tpl;
    // Parsing and rendering both return an error text, with empty meaning success. Parsing is done
    // before the clock restarts, so it does not count as render time.
    if (const QString err = report::ParseTemplate(kTemplate, &tpl); !err.isEmpty()) {
        std::fprintf(stderr, "template: %s\n", qPrintable(err));
        return 1;
    }
    t.restart();
    int pages = 0;
    if (const QString err = report::RenderPdf(tpl, dbPath, {}, tmp.filePath("render.pdf"), {}, &pages);
        !err.isEmpty()) {
        std::fprintf(stderr, "render: %s\n", qPrintable(err));
        return 1;
    }
    const double renderS = t.elapsed() / 1000.0;
    // Each side is rated by its own page count, so a difference in page breaks does not distort
    // pages per second. For example, 27,000 pages in 90 s make 300 pages/s.
    const double renderRate = pages / renderS;
    std::printf("renderer: %d pages in %.1f s = %.0f pages/s, PDF %lld MB, peak %ld MB\n", pages, renderS, renderRate,
                QFile(tmp.filePath("render.pdf")).size() / (1024 * 1024), peakMb());
    // Removed once its size has been printed, so the two PDFs never take up disk space together.
    QFile::remove(tmp.filePath("render.pdf"));

    t.restart();
    const int directPages = drawDirect(dbPath, tmp.filePath("direct.pdf"));
    const double directS = t.elapsed() / 1000.0;
    const double directRate = directPages / directS;
    std::printf("direct:   %d pages in %.1f s = %.0f pages/s, peak %ld MB\n", directPages, directS, directRate,
                peakMb());
    // Here a higher ratio is better: 0.5 means that the renderer reaches half the speed of direct
    // drawing. The memory figure is the peak of the whole process, the direct drawing included.
    std::printf("ratio renderer/direct: %.2f (goal >= 0.5), peak memory %ld MB (goal < 300)\n", renderRate / directRate,
                peakMb());
    return 0;
}
