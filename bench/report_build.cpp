// Report builds: a statement of N transactions on N/20 cards; for the spending summary, the
// detailed expenses and the account statement, the build through the code the window calls
// against the C API stepping the report's query and writing the rows the build writes into a
// scratch database in one transaction: a row per query row (detailed expenses; the statement's
// detail table), a row of sums per card (the summary; the statement's card table), or both. Runs
// them in alternating pairs and prints rows/s of both, their ratio per pair and its median, the
// peak memory and the PDF render time of the detailed-expense report.
//
//   bench_report_build [transactions=1000000] [pairs=3]
//   QOR_BENCH_ONLY=<summary|detailed|statement>[,base]: that build alone (for a profiler)
//   QOR_BENCH_NO_PDF=1: no PDF render
#include "bench/BenchSupport.h"
#include "bench/PlainQuery.h"
#include "bench/ReportGenerator.h"
#include "core/Config.h"
#include "core/Databases.h"
#include "platform/report/Renderer.h"
#include "reports/Builders.h"
#include "reports/Queries.h"
#include "reports/Session.h"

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
    if (!qEnvironmentVariableIsEmpty("QOR_BENCH_DUMP")) {
        // Values off the common path: apostrophes, accents, texts in number columns and numbers in
        // text columns, absent signs and descriptions, other date forms.
        const qint64 card = 376600000000000LL;
        st.exec("UPDATE CMR_CardMember SET CMR_NomePortador = 'D''\u00C1VILA JOS\u00C9', CMR_CentroDeCusto = 12, "
                "CMR_RegFunc = 'F''1' WHERE CMR_NumCartaoGasto = ?",
                {card});
        st.exec("UPDATE TRA_Transacao SET TRA_SinalTransa = NULL WHERE TRA_Id % 97 = 0");
        st.exec("UPDATE TRA_Transacao SET TRA_DescTransa = NULL WHERE TRA_Id % 89 = 0");
        st.exec("UPDATE TRA_Transacao SET TRA_DescTransa = 'CAF\u00C9 D''OURO' WHERE TRA_Id % 83 = 0");
        st.exec("UPDATE TRA_Transacao SET TRA_SinalTransa = ' - ' WHERE TRA_Id % 79 = 0");
        st.exec("UPDATE TRA_Transacao SET TRA_DtTransa = '2024-02-03T10:00' WHERE TRA_Id % 73 = 0");
        st.exec("UPDATE TRA_Transacao SET TRA_DtTransa = '03/02/2024' WHERE TRA_Id % 71 = 0");
        st.exec("UPDATE TRA_Transacao SET TRA_DtTransa = NULL WHERE TRA_Id % 67 = 0");
        st.exec("UPDATE TRA_Transacao SET TRA_ValTransa = '120' WHERE TRA_Id % 61 = 0");
        st.exec("UPDATE TRA_Transacao SET TRA_ValTransa = 130.0 WHERE TRA_Id % 59 = 0");
        st.exec("UPDATE TRA_Transacao SET TRA_IndGasto = 99 WHERE TRA_Id % 53 = 0");
        st.exec("UPDATE EMP_Empresa SET EMP_SaldoAntR = 12.0, EMP_NomeComp = 'EMPRESA D''\u00C9' WHERE rowid % 7 = 0");
    }
    tx.commit();
    db::Database index = core::openIndex();
    for (int c = 1; c <= 40; ++c)
        index.exec("INSERT OR REPLACE INTO TOV_Industria (Codigo, Descricao) VALUES (?, ?)",
                   {c, QStringLiteral("INDUSTRIA %1").arg(c)});
}

// The floor, through the C API alone: step the query on a connection of its own (the same raw key)
// and write what the build writes into scratch tables in one transaction: with `everyRow` each row,
// with a `runColumn` one row per run of rows with the same value there (a card's rows are
// adjacent) holding the sums of the run's integer columns, its columns bound once per run. The seconds it took; the
// query's rows in *rows and the rows written in *written.
double plain(const QString& statement, const core::ReportQuery& q, const QString& scratch, bool everyRow,
             const char* runColumn, int* rows, int* written)
{
    QElapsedTimer t;
    t.start();
    // As the build's own connection: the engine's default temporary storage.
    bench::PlainQuery query(statement, core::modelKey(), q, false);
    if (!query.ok())
        return -1;
    sqlite3_stmt* s = query.get();
    QFile::remove(scratch);
    sqlite3* out = nullptr;
    sqlite3_open_v2(QFile::encodeName(scratch).constData(), &out,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    const int columns = sqlite3_column_count(s);
    std::string create, insert;
    for (int i = 0; i < columns; ++i) {
        create += (i ? ", c" : "c") + std::to_string(i);
        insert += i ? ", ?" : "?";
    }
    for (const char* table : {"rows_t", "runs_t"})
        sqlite3_exec(out, ("CREATE TABLE " + std::string(table) + " (" + create + ")").c_str(), nullptr, nullptr,
                     nullptr);
    sqlite3_exec(out, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_stmt* run = nullptr;
    sqlite3_prepare_v2(out, ("INSERT INTO rows_t VALUES (" + insert + ")").c_str(), -1, &ins, nullptr);
    sqlite3_prepare_v2(out, ("INSERT INTO runs_t VALUES (" + insert + ")").c_str(), -1, &run, nullptr);
    int runAt = -1;
    for (int i = 0; runColumn && i < columns; ++i)
        if (std::strcmp(sqlite3_column_name(s, i), runColumn) == 0)
            runAt = i;
    // A run's row is written once, so its columns are bound once: the texts as its first row has
    // them, the integer columns' sums when it ends.
    std::vector<long long> sums(size_t(columns), 0);
    std::vector<char> summed(size_t(columns), 0);
    bool pending = false;
    long long current = 0;
    const auto write = [&](sqlite3_stmt* st) {
        sqlite3_step(st);
        sqlite3_reset(st);
        ++*written;
    };
    const auto writeRun = [&] {
        for (int i = 0; i < columns; ++i)
            if (summed[size_t(i)])
                sqlite3_bind_int64(run, i + 1, sums[size_t(i)]);
        write(run);
        std::fill(sums.begin(), sums.end(), 0);
    };
    *rows = *written = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++*rows;
        const bool starts = runAt >= 0 && (!pending || sqlite3_column_int64(s, runAt) != current);
        if (starts && pending)
            writeRun();
        for (int i = 0; i < columns; ++i) {
            if (everyRow)
                sqlite3_bind_value(ins, i + 1, sqlite3_column_value(s, i));
            if (runAt < 0)
                continue;
            const bool integer = sqlite3_column_type(s, i) == SQLITE_INTEGER;
            if (integer)
                sums[size_t(i)] += sqlite3_column_int64(s, i);
            if (starts) {
                summed[size_t(i)] = integer;
                if (!integer)
                    sqlite3_bind_value(run, i + 1, sqlite3_column_value(s, i));
            }
        }
        if (everyRow)
            write(ins);
        if (runAt >= 0) {
            current = sqlite3_column_int64(s, runAt);
            pending = true;
        }
    }
    if (pending)
        writeRun();
    sqlite3_finalize(run);
    sqlite3_finalize(ins);
    const bool ok = sqlite3_exec(out, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(out);
    return ok ? t.elapsed() / 1000.0 : -1;
}

// The report tables as text, a line per row, for comparing two builds' rows.
void dumpTables(const QString& reportDb, const QString& file)
{
    db::Database d = db::Database::open(reportDb, db::Key(), db::Mode::ReadOnly);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return;
    for (const char* table : {"SumarioGastos", "DespesasDetalhadas", "ExtratoConta", "ExtratoContaDetail"}) {
        db::Statement s = d.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
        while (s.step()) {
            QByteArray line = table;
            for (int i = 0; i < s.columnCount(); ++i) {
                const QVariant v = s.column(i);
                line += '|' + QByteArray(v.typeName() ? v.typeName() : "null") + ':' + v.toString().toUtf8();
            }
            f.write(line + '\n');
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int transactions = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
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
        bool everyRow;
        const char* runColumn;
    };
    const Run runs[] = {
        {"summary", reports::ReportKind::Sumario, [](reports::QueryChoices& c) { c.sumario = true; }, false,
         "CMR_NumCartaoGasto"},
        {"detailed expenses", reports::ReportKind::Despesas,
         [](reports::QueryChoices& c) {
             c.despesas = true;
             c.order = reports::Order::Nome;
         },
         true, nullptr},
        {"statement", reports::ReportKind::Extrato,
         [](reports::QueryChoices& c) {
             c.extrato = true;
             c.order = reports::Order::Cartao;
         },
         true, "CMR_NumCartaoGasto"},
    };
    const QString only = qEnvironmentVariable("QOR_BENCH_ONLY");
    for (const Run& r : runs) {
        reports::QueryChoices c;
        c.statement = file;
        r.set(c);
        reports::BuiltQueries q;
        reports::BuildQueries(c, &q);
        const core::ReportQuery& query = q.sumario ? *q.sumario : q.despesas ? *q.despesas : *q.extrato;
        if (!only.isEmpty() && !QString::fromLatin1(r.name).startsWith(only.section(',', 0, 0)))
            continue;
        std::vector<double> ratios;
        reports::Outcome o;
        for (int p = 0; p < pairs; ++p) {
            int rows = 0, written = 0;
            double floorS = 0, buildS = 0;
            if (only.isEmpty() || only.endsWith(",base")) {
                floorS = plain(path, query, tmp.filePath("scratch.db"), r.everyRow, r.runColumn, &rows, &written);
                if (floorS < 0)
                    return 1;
            }
            if (only.isEmpty() || !only.endsWith(",base")) {
                t.start();
                o = reports::BuildReport(r.kind, query, {});
                buildS = t.elapsed() / 1000.0;
                if (const QString dump = qEnvironmentVariable("QOR_BENCH_DUMP"); !dump.isEmpty())
                    dumpTables(reports::ReportDatabasePath(), dump + "." + r.name);
                if (o.kind != reports::Outcome::Preview) {
                    std::fprintf(stderr, "%s: %s\n", r.name, qPrintable(o.message));
                    return 1;
                }
            }
            if (!only.isEmpty()) {
                std::printf("%s: C API %.2f s, build %.2f s\n", r.name, floorS, buildS);
                continue;
            }
            ratios.push_back(floorS / buildS);
            std::printf("%-18s pair %d: C API %.1f s = %.0f rows/s (%d rows written); build %.1f s = %.0f rows/s; "
                        "ratio %.2f; peak %ld MB\n",
                        r.name, p + 1, floorS, rows / floorS, written, buildS, rows / buildS, ratios.back(), peakMb());
        }
        if (!only.isEmpty())
            continue;
        std::sort(ratios.begin(), ratios.end());
        std::printf("%-18s median ratio %.2f (goal >= 0.7); peak %ld MB (goal < 256)\n", r.name,
                    ratios[ratios.size() / 2], peakMb());
        if (r.kind == reports::ReportKind::Despesas && qEnvironmentVariableIsEmpty("QOR_BENCH_NO_PDF")) {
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
