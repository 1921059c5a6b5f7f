// TQ import throughput: generates a one-company TQ statement, imports it through the readers and
// the writer the import wizard calls, then inserts the same transactions into the same table and
// indexes of a fresh keyed statement database through the plain SQLite C API (one prepared
// statement, one transaction) and compares the two rates.
//
//   bench_tq_import [transactions=200000] [card members=20000] [rounds=3]
#include "bench/BenchSupport.h"
#include "bench/TqGenerator.h"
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
#include <sys/resource.h>

using namespace qor;

namespace {

double peakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

struct RawRow {
    qint64 card, currency, amount, industry;
    QByteArray date, sign, description; // UTF-8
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
    const import::TqSaveResult saved = SaveDataCorporate(tables, files);
    const double seconds = t.elapsed() / 1e3;
    if (!saved.error.isEmpty()) {
        std::fprintf(stderr, "write: %s | %s\n", qPrintable(saved.error),
                     qPrintable(ui::testing::shownTexts().join(" | ")));
        return -1;
    }
    return seconds;
}

// Inserts the statement's transactions, converted beforehand in slices, into a fresh statement
// database through the C API; the seconds the inserts and the commit took, or a negative number.
double rawOnce(const bench::tq::Paths& p, const QString& name)
{
    QString rawPath;
    if (const QString e = import::createStatementDatabase(core::gstrImportDirectory, name, &rawPath); !e.isEmpty()) {
        std::fprintf(stderr, "raw: %s\n", qPrintable(e));
        return -1;
    }
    std::vector<import::GaTransactionLine> ga;
    import::LeArquivoTransacoes(p.ga, ga);
    db::Database raw = core::openStatement(rawPath); // opened with its key; the rest is the C API
    sqlite3* h = raw.handle();
    sqlite3_stmt* insert = nullptr;
    const char* sql = "INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa, TRA_SinalTransa,"
                      " TRA_ValTransa, TRA_IndGasto, TRA_DescTransa, TRA_DataArq, TRA_Export)"
                      " VALUES (?, ?, ?, ?, ?, ?, ?, NULL, 0)";
    QElapsedTimer t;
    qint64 ms = 0;
    t.start();
    if (!ok(h, sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr)) ||
        !ok(h, sqlite3_prepare_v2(h, sql, -1, &insert, nullptr)))
        return -1;
    ms += t.elapsed();
    std::vector<RawRow> slice;
    for (size_t from = 1; from < ga.size(); from += 50000) {
        slice.clear();
        for (size_t j = from; j < std::min(ga.size(), from + 50000); ++j) {
            const import::GaTransactionLine& g = ga[j];
            slice.push_back({import::tq::numero(g.TRA_NumCartaoGasto.raw()), import::tq::numero(g.TRA_CodMoeda.raw()),
                             import::tq::numero(g.TRA_ValTransa.raw()), import::tq::numero(g.TRA_IndGasto.raw()),
                             import::tq::data(g.TRA_DtTransa.raw()).toUtf8(), g.TRA_SinalTransa.text().toUtf8(),
                             g.TRA_DescTransa.text().toUtf8()});
        }
        t.restart();
        for (const RawRow& r : slice) {
            sqlite3_bind_int64(insert, 1, r.card);
            sqlite3_bind_int64(insert, 2, r.currency);
            sqlite3_bind_text(insert, 3, r.date.constData(), int(r.date.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, r.sign.constData(), int(r.sign.size()), SQLITE_STATIC);
            sqlite3_bind_int64(insert, 5, r.amount);
            sqlite3_bind_int64(insert, 6, r.industry);
            sqlite3_bind_text(insert, 7, r.description.constData(), int(r.description.size()), SQLITE_STATIC);
            if (!ok(h, sqlite3_step(insert)))
                return -1;
            sqlite3_reset(insert);
        }
        ms += t.elapsed();
    }
    t.restart();
    sqlite3_finalize(insert);
    if (!ok(h, sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr)))
        return -1;
    ms += t.elapsed();
    return ms / 1e3;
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
    for (int r = 0; r < rounds; ++r) {
        QTemporaryDir installation;
        if (bench::makeInstallation(installation).isEmpty())
            return 1;
        core::gstrImportDirectory = installation.filePath("Qor_Corp/IMPORTADOS");
        QElapsedTimer t;
        t.start();
        const bench::tq::Paths p = bench::tq::writeLargeStatement(installation.filePath("files"), transactions, cards);
        std::printf("round %d: generated %d transactions over %d card members in %.2f s\n", r + 1, transactions, cards,
                    t.elapsed() / 1e3);
        double readSeconds = 0;
        const double importSeconds = importOnce(p, &readSeconds);
        if (importSeconds < 0)
            return 1;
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
    std::sort(ratios.begin(), ratios.end());
    std::printf("median ratio over %d rounds: %.2f; peak memory %.0f MB\n", rounds, ratios[ratios.size() / 2],
                peakMegabytes());
    return 0;
}
