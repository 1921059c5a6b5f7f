// Report builds: a statement of N transactions on N/20 cards; for the spending summary, the
// detailed expenses and the account statement, a plain SELECT stepping the report's query plus a
// prepared INSERT of as many rows into a scratch database in one transaction, against the build
// through the code the window calls. Prints rows/s of both, their ratio, the peak memory and the
// PDF render time of the detailed-expense report.
//
//   bench_report_build [transactions=1000000]
#include "bench/BenchSupport.h"
#include "bench/ReportGenerator.h"
#include "core/Databases.h"
#include "platform/report/Renderer.h"
#include "reports/Builders.h"
#include "reports/Queries.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <sys/resource.h>

using namespace qor;

namespace {

long peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

void generate(const QString& path, int transactions)
{
    const int cards = qMax(1, transactions / 20);
    db::Database st = core::openStatement(path);
    db::Transaction tx(st);
    bench::writeReportStatement(st, transactions, cards, false);
    st.exec("INSERT INTO TAX_Juros VALUES ('01234', '00500', '00250', '00100', '00300', '00075')");
    tx.commit();
    db::Database index = core::openIndex();
    for (int c = 1; c <= 40; ++c)
        index.exec("INSERT OR REPLACE INTO TOV_Industria (Codigo, Descricao) VALUES (?, ?)",
                   {c, QStringLiteral("INDUSTRIA %1").arg(c)});
}

// The floor: step the query and insert one row of as many values per row into a scratch table.
double plain(const QString& statement, const core::ReportQuery& q, const QString& scratch, int* rows)
{
    QElapsedTimer t;
    t.start();
    db::Database src = core::openStatement(statement, db::Mode::ReadOnly);
    db::Statement s = src.prepareSingle(q.sql);
    s.bindAll(q.values);
    QFile::remove(scratch);
    db::Database out = db::Database::open(scratch, db::Key(), db::Mode::Create);
    QStringList cols, marks;
    for (int i = 0; i < s.columnCount(); ++i) {
        cols << QStringLiteral("c%1").arg(i);
        marks << QStringLiteral("?");
    }
    out.exec("CREATE TABLE t (" + cols.join(", ") + ")");
    db::Transaction tx(out);
    db::Statement ins = out.prepare("INSERT INTO t VALUES (" + marks.join(", ") + ")");
    *rows = 0;
    while (s.step()) {
        for (int i = 0; i < s.columnCount(); ++i)
            ins.bind(i + 1, s.column(i));
        ins.step();
        ins.reset();
        ++*rows;
    }
    tx.commit();
    return t.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int transactions = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir tmp;
    if (bench::makeInstallation(tmp).isEmpty())
        return 1;
    core::gstrImportDirectory = tmp.filePath("Importados");
    QDir().mkpath(core::gstrImportDirectory);
    const QString file = QStringLiteral("Vemla001_20240310_20240315101010.DAT");
    const QString path = QDir(core::gstrImportDirectory).filePath(file);
    QFile::copy(core::modelDbPath(), path);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    core::session().setStatementFile(file);

    QElapsedTimer t;
    t.start();
    generate(path, transactions);
    std::printf("statement: %d transactions on %d cards, generated in %.1f s, peak %ld MB\n", transactions,
                qMax(1, transactions / 20), t.elapsed() / 1000.0, peakMb());

    struct Run {
        const char* name;
        reports::ReportKind kind;
        std::function<void(reports::QueryChoices&)> set;
    };
    const Run runs[] = {
        {"summary", reports::ReportKind::Sumario, [](reports::QueryChoices& c) { c.sumario = true; }},
        {"detailed expenses", reports::ReportKind::Despesas,
         [](reports::QueryChoices& c) {
             c.despesas = true;
             c.order = reports::Order::Nome;
         }},
        {"statement", reports::ReportKind::Extrato,
         [](reports::QueryChoices& c) {
             c.extrato = true;
             c.order = reports::Order::Cartao;
         }},
    };
    for (const Run& r : runs) {
        reports::QueryChoices c;
        c.statement = file;
        r.set(c);
        reports::BuiltQueries q;
        reports::BuildQueries(c, &q);
        const core::ReportQuery& query = q.sumario ? *q.sumario : q.despesas ? *q.despesas : *q.extrato;
        int rows = 0;
        const double floorS = plain(path, query, tmp.filePath("scratch.db"), &rows);
        t.restart();
        const reports::Outcome o = reports::BuildReport(r.kind, query, {});
        const double buildS = t.elapsed() / 1000.0;
        if (o.kind != reports::Outcome::Preview) {
            std::fprintf(stderr, "%s: %s\n", r.name, qPrintable(o.message));
            return 1;
        }
        std::printf("%-18s query+insert %.1f s = %.0f rows/s; build %.1f s = %.0f rows/s (%d rows written); "
                    "ratio %.2f (goal >= 0.5); peak %ld MB (goal < 256)\n",
                    r.name, floorS, rows / floorS, buildS, rows / buildS, o.rows, floorS / buildS, peakMb());
        if (r.kind == reports::ReportKind::Despesas) {
            t.restart();
            int pages = 0;
            const QString err =
                report::RenderPdf(o.report, o.reportDatabase, o.params, tmp.filePath("despesas.pdf"), {}, &pages);
            if (!err.isEmpty()) {
                std::fprintf(stderr, "render: %s\n", qPrintable(err));
                return 1;
            }
            std::printf("%-18s PDF %d pages in %.1f s, peak %ld MB\n", r.name, pages, t.elapsed() / 1000.0, peakMb());
        }
    }
    return 0;
}
