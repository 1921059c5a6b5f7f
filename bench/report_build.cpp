// Report builds: a statement of N transactions on N/20 cards; for the spending summary, the
// detailed expenses and the account statement, the build through the code the window calls
// against the C API stepping the report's query and writing as many rows as the build writes (the
// summed rows of the summary) into a scratch database in one transaction. Prints rows/s of both,
// their ratio, the peak memory and the PDF render time of the detailed-expense report.
//
//   bench_report_build [transactions=1000000]
#include "bench/BenchSupport.h"
#include "bench/ReportGenerator.h"
#include "core/Config.h"
#include "core/Databases.h"
#include "platform/report/Renderer.h"
#include "reports/Builders.h"
#include "reports/Queries.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <vector>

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

// The floor, through the C API alone: step the query on a connection of its own (the same raw key)
// and write what the build writes into a scratch table in one transaction: every row, or with a
// `runColumn` one row per run of rows with the same value there (a card's rows are adjacent),
// holding the sums of the run's integer columns. The seconds it took; the query's rows in *rows
// and the rows written in *written.
double plain(const QString& statement, const core::ReportQuery& q, const QString& scratch, const char* runColumn,
             int* rows, int* written)
{
    QElapsedTimer t;
    t.start();
    sqlite3* src = nullptr;
    const QByteArray key = "PRAGMA key = " + core::modelKey().pragmaLiteral();
    const QByteArray sql = q.sql.toUtf8();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(statement).constData(), &src, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        sqlite3_exec(src, key.constData(), nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(src, sql.constData(), -1, &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(src));
        return -1;
    }
    std::vector<QByteArray> texts; // the bound texts live until the query is done
    for (int i = 0; i < q.values.size(); ++i) {
        const QVariant& v = q.values[i];
        if (v.isNull())
            sqlite3_bind_null(s, i + 1);
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Bool)
            sqlite3_bind_int64(s, i + 1, v.toLongLong());
        else if (v.typeId() == QMetaType::Double)
            sqlite3_bind_double(s, i + 1, v.toDouble());
        else {
            texts.push_back(v.toString().toUtf8());
            sqlite3_bind_text(s, i + 1, texts.back().constData(), int(texts.back().size()), SQLITE_STATIC);
        }
    }
    QFile::remove(scratch);
    sqlite3* out = nullptr;
    sqlite3_open_v2(QFile::encodeName(scratch).constData(), &out,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    const int columns = sqlite3_column_count(s);
    std::string create = "CREATE TABLE t (", insert = "INSERT INTO t VALUES (";
    for (int i = 0; i < columns; ++i) {
        create += (i ? ", c" : "c") + std::to_string(i);
        insert += i ? ", ?" : "?";
    }
    sqlite3_exec(out, (create + ")").c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(out, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(out, (insert + ")").c_str(), -1, &ins, nullptr);
    int runAt = -1;
    for (int i = 0; runColumn && i < columns; ++i)
        if (std::strcmp(sqlite3_column_name(s, i), runColumn) == 0)
            runAt = i;
    std::vector<long long> sums(size_t(columns), 0);
    bool pending = false;
    long long current = 0;
    const auto write = [&] {
        sqlite3_step(ins);
        sqlite3_reset(ins);
        std::fill(sums.begin(), sums.end(), 0);
        ++*written;
    };
    *rows = *written = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++*rows;
        if (runAt >= 0 && pending && sqlite3_column_int64(s, runAt) != current)
            write();
        for (int i = 0; i < columns; ++i) {
            if (sqlite3_column_type(s, i) == SQLITE_INTEGER) {
                sums[size_t(i)] += sqlite3_column_int64(s, i);
                sqlite3_bind_int64(ins, i + 1, sums[size_t(i)]);
            } else {
                sqlite3_bind_value(ins, i + 1, sqlite3_column_value(s, i));
            }
        }
        if (runAt < 0) {
            write();
        } else {
            current = sqlite3_column_int64(s, runAt);
            pending = true;
        }
    }
    if (pending)
        write();
    sqlite3_finalize(ins);
    const bool ok = sqlite3_exec(out, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(out);
    sqlite3_finalize(s);
    sqlite3_close_v2(src);
    return ok ? t.elapsed() / 1000.0 : -1;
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
    core::ConfigValues folders;
    folders.importDirectory = tmp.filePath("Importados");
    core::config().set(folders);
    QDir().mkpath(core::config().importDirectory());
    const QString file = QStringLiteral("Vemla001_20240310_20240315101010.DAT");
    const QString path = QDir(core::config().importDirectory()).filePath(file);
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
        t.start();
        const reports::Outcome o = reports::BuildReport(r.kind, query, {});
        const double buildS = t.elapsed() / 1000.0;
        if (o.kind != reports::Outcome::Preview) {
            std::fprintf(stderr, "%s: %s\n", r.name, qPrintable(o.message));
            return 1;
        }
        int rows = 0, written = 0;
        const double floorS = plain(path, query, tmp.filePath("scratch.db"),
                                    o.rows < transactions ? "CMR_NumCartaoGasto" : nullptr, &rows, &written);
        if (floorS < 0)
            return 1;
        std::printf("%-18s C API %.1f s = %.0f rows/s (%d rows written); build %.1f s = %.0f rows/s (%d rows "
                    "written); ratio %.2f (goal >= 0.5); peak %ld MB (goal < 256)\n",
                    r.name, floorS, rows / floorS, written, buildS, rows / buildS, o.rows, floorS / buildS, peakMb());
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
