// TQ import throughput: generates a one-company TQ statement, imports it through the readers and
// the writer the import wizard calls, then does what the import does to the transaction table
// through the plain SQLite C API in the same process (see rawOnce) and compares the two rates. The
// peak memory printed is the process's after the imports, before any baseline ran.
//
//   bench_tq_import [transactions=200000] [card members=20000] [rounds=3]
//   QOR_BENCH_ONLY=import: the import alone, no baseline (for a profiler)
#include "bench/BenchSupport.h"
#include "bench/TqGenerator.h"
#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "import/StatementDatabase.h"
#include "import/StatementReaders.h"
#include "import/TqConversions.h"
#include "import/TqWriter.h"
#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

using namespace qor;

namespace {

// One transaction as the C API binds it; its texts (UTF-8) lie in one buffer.
struct RawRow {
    qint64 card, currency, amount, industry;
    size_t date, sign, description; // offsets into the buffer
    int dateSize, signSize, descriptionSize;
};

bool ok(sqlite3* db, int rc)
{
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW)
        return true;
    std::fprintf(stderr, "raw: %s\n", sqlite3_errmsg(db));
    return false;
}

// Imports one statement as the wizard does (readers, then the writer); the seconds it took, or a
// negative number after printing the failure.
double importOnce(const bench::tq::Paths& p, double* readSeconds)
{
    import::ImportFiles files;
    files.empresa = p.em;
    files.centroCusto = p.cu;
    files.cardMember = p.me;
    files.transacoes = p.ga;
    QElapsedTimer t;
    import::ImportTables tables;
    t.start();
    const QString read = import::LeArquivosImportacao(files, tables);
    *readSeconds = t.elapsed() / 1e3;
    if (!read.isEmpty()) {
        std::fprintf(stderr, "read: %s\n", qPrintable(read));
        return -1;
    }
    // Where the write's time goes: the stages it reaches.
    QStringList stages;
    qint64 last = t.elapsed();
    qor::import::testing::setWriteStageHook([&](import::WriteStage stage, db::Database*) {
        static const char* names[] = {"database made", "rows", "indexes", "commit", "renamed"};
        stages << QStringLiteral("%1 %2 s").arg(names[int(stage)]).arg((t.elapsed() - last) / 1e3, 0, 'f', 2);
        last = t.elapsed();
    });
    const import::TqSaveResult saved = SaveDataCorporate(tables, files);
    qor::import::testing::setWriteStageHook({});
    const double seconds = t.elapsed() / 1e3;
    std::printf("  write stages: %s, then %.2f s\n", qPrintable(stages.join(", ")), (t.elapsed() - last) / 1e3);
    if (!saved.error.isEmpty()) {
        std::fprintf(stderr, "write: %s | %s\n", qPrintable(saved.error),
                     qPrintable(ui::testing::shownTexts().join(" | ")));
        return -1;
    }
    return seconds;
}

// What the import does to the transaction table, done through the C API alone: the rows converted
// before the clock; then on a connection of its own (no mutexes, the same raw key), the indexes
// dropped, a 64 MiB cache, one transaction, one prepared insert of the nine columns, the indexes
// built after the rows, the commit. The seconds from BEGIN to the end of COMMIT, or a negative
// number.
double rawOnce(const bench::tq::Paths& p, const QString& name)
{
    QString rawPath;
    if (const QString e = import::createStatementDatabase(core::config().importDirectory(), name, &rawPath);
        !e.isEmpty()) {
        std::fprintf(stderr, "raw: %s\n", qPrintable(e));
        return -1;
    }
    std::vector<RawRow> rows;
    std::string texts;
    {
        std::vector<import::GaTransactionLine> ga;
        import::LeArquivoTransacoes(p.ga, ga);
        rows.reserve(ga.size());
        const auto add = [&texts](const QString& s, size_t* at, int* size) {
            const QByteArray u = s.toUtf8();
            *at = texts.size();
            *size = int(u.size());
            texts.append(u.constData(), size_t(u.size()));
        };
        for (size_t j = 1; j < ga.size(); ++j) {
            const import::GaTransactionLine& g = ga[j];
            RawRow r{import::tq::numero(g.TRA_NumCartaoGasto.raw()),
                     import::tq::numero(g.TRA_CodMoeda.raw()),
                     import::tq::numero(g.TRA_ValTransa.raw()),
                     import::tq::numero(g.TRA_IndGasto.raw()),
                     0,
                     0,
                     0,
                     0,
                     0,
                     0};
            add(import::tq::data(g.TRA_DtTransa.raw()), &r.date, &r.dateSize);
            add(g.TRA_SinalTransa.text(), &r.sign, &r.signSize);
            add(g.TRA_DescTransa.text(), &r.description, &r.descriptionSize);
            rows.push_back(r);
        }
    }
    sqlite3* h = nullptr;
    const QByteArray key = "PRAGMA key = " + core::modelKey().pragmaLiteral();
    if (!ok(h,
            sqlite3_open_v2(rawPath.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)) ||
        !ok(h, sqlite3_exec(h, key.constData(), nullptr, nullptr, nullptr)))
        return -1;
    std::vector<std::pair<std::string, std::string>> indexes; // name, sql
    {
        sqlite3_stmt* q = nullptr;
        if (!ok(h, sqlite3_prepare_v2(h,
                                      "SELECT name, sql FROM sqlite_master WHERE type = 'index'"
                                      " AND tbl_name = 'TRA_Transacao' AND sql IS NOT NULL",
                                      -1, &q, nullptr)))
            return -1;
        while (sqlite3_step(q) == SQLITE_ROW)
            indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)),
                                 reinterpret_cast<const char*>(sqlite3_column_text(q, 1)));
        sqlite3_finalize(q);
    }
    const char* sql = "INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa, TRA_SinalTransa,"
                      " TRA_ValTransa, TRA_IndGasto, TRA_DescTransa, TRA_DataArq, TRA_Export)"
                      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)";
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* insert = nullptr;
    if (!ok(h, sqlite3_exec(h, "PRAGMA cache_size = -65536; BEGIN", nullptr, nullptr, nullptr)))
        return -1;
    for (const auto& [index, create] : indexes)
        if (!ok(h, sqlite3_exec(h, ("DROP INDEX \"" + index + "\"").c_str(), nullptr, nullptr, nullptr)))
            return -1;
    if (!ok(h, sqlite3_prepare_v2(h, sql, -1, &insert, nullptr)))
        return -1;
    const char* base = texts.data();
    for (const RawRow& r : rows) {
        sqlite3_bind_int64(insert, 1, r.card);
        sqlite3_bind_int64(insert, 2, r.currency);
        if (r.dateSize > 0)
            sqlite3_bind_text(insert, 3, base + r.date, r.dateSize, SQLITE_STATIC);
        else
            sqlite3_bind_null(insert, 3);
        sqlite3_bind_text(insert, 4, base + r.sign, r.signSize, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 5, r.amount);
        sqlite3_bind_int64(insert, 6, r.industry);
        sqlite3_bind_text(insert, 7, base + r.description, r.descriptionSize, SQLITE_STATIC);
        sqlite3_bind_null(insert, 8);
        if (!ok(h, sqlite3_step(insert)))
            return -1;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    const qint64 inserted = t.elapsed();
    for (const auto& [index, create] : indexes)
        if (!ok(h, sqlite3_exec(h, create.c_str(), nullptr, nullptr, nullptr)))
            return -1;
    const qint64 indexed = t.elapsed();
    if (!ok(h, sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr)))
        return -1;
    const double seconds = t.elapsed() / 1e3;
    std::printf("  raw stages: rows %.2f s, indexes %.2f s, commit %.2f s\n", inserted / 1e3,
                (indexed - inserted) / 1e3, seconds - indexed / 1e3);
    sqlite3_close_v2(h);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    qputenv("XDG_CONFIG_HOME", tmp.path().toUtf8());
    // The renaming update's fixed pauses wait for the user's eyes, not for work.
    qputenv("QOR_PAUSE_SCALE", "0");
    QCoreApplication app(argc, argv);
    const int transactions = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int cards = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

    // Each round installs afresh, imports a statement and then inserts the same transactions raw,
    // so that both see the same state of the machine and every round starts from the same data.
    std::vector<double> ratios;
    double importPeak = 0;
    for (int r = 0; r < rounds; ++r) {
        QTemporaryDir installation;
        if (bench::makeInstallation(installation).isEmpty())
            return 1;
        core::ConfigValues folders;
        folders.importDirectory = installation.filePath("Qor_Corp/IMPORTADOS");
        core::config().set(folders);
        QElapsedTimer t;
        t.start();
        const bench::tq::Paths p = bench::tq::writeLargeStatement(installation.filePath("files"), transactions, cards);
        std::printf("round %d: generated %d transactions over %d card members in %.2f s\n", r + 1, transactions, cards,
                    t.elapsed() / 1e3);
        double readSeconds = 0;
        const double importSeconds = importOnce(p, &readSeconds);
        if (importSeconds < 0)
            return 1;
        if (r == 0)
            importPeak = bench::peakMegabytes();
        if (qEnvironmentVariable("QOR_BENCH_ONLY") == QLatin1String("import")) {
            std::printf("  import: read %.2f s + write %.2f s = %.2f s, peak memory %.0f MB\n", readSeconds,
                        importSeconds - readSeconds, importSeconds, bench::peakMegabytes());
            continue;
        }
        const double rawSeconds = rawOnce(p, "raw" + QString::number(r) + ".DAT");
        if (rawSeconds < 0)
            return 1;
        const double importRate = transactions / importSeconds, rawRate = transactions / rawSeconds;
        ratios.push_back(importRate / rawRate);
        std::printf("  import: read %.2f s + write %.2f s = %.2f s, %.0f transactions/s\n", readSeconds,
                    importSeconds - readSeconds, importSeconds, importRate);
        std::printf("  raw:    %.2f s, %.0f transactions/s\n", rawSeconds, rawRate);
        std::printf("  ratio:  %.2f (import / raw)\n", ratios.back());
    }
    if (ratios.empty())
        return 0;
    std::sort(ratios.begin(), ratios.end());
    std::printf("median ratio over %d rounds: %.2f; peak memory of the import %.0f MB (with the baseline %.0f MB)\n",
                rounds, ratios[ratios.size() / 2], importPeak, bench::peakMegabytes());
    return 0;
}
