// History listing time: an import folder of N statement databases (copies of the model, each with
// a company) and M account-summary rows in the index database, listed as the history window does.
//
//   bench_history_listing [statements=1000] [summary rows=2000] [runs=5]
#include "bench/BenchSupport.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "history/HistoryList.h"
#include "import/StatementNames.h"
#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace qor;

// Fills a temporary installation with statement databases and index rows, then times repeated
// history::ListHistory calls over that unchanged data. Filling has its own timing and the clock
// restarts before each listing, so setup stays out of the reported figures. A listing that returns
// an error ends the program with exit code 1.
int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    // Set before the application object exists, so settings kept under the XDG configuration
    // folder go to the temporary one, not the user's.
    qputenv("XDG_CONFIG_HOME", tmp.path().toUtf8());
    QCoreApplication app(argc, argv);
    const int statements = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int summaries = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;

    const QString appDir = bench::makeInstallation(tmp);
    if (appDir.isEmpty())
        return 1;
    const QString importDir = appDir + "/IMPORTADOS";
    QDir().mkpath(importDir);

    QElapsedTimer t;
    t.start();
    const QDateTime first(QDate(2020, 1, 1), QTime(9, 0));
    for (int i = 0; i < statements; ++i) {
        const import::StatementKind kind = i % 3 == 0   ? import::StatementKind::TQ
                                           : i % 3 == 1 ? import::StatementKind::TF
                                                        : import::StatementKind::LW;
        // Number and time both advance with i, so names differ: i = 4 gives number 5, 13:00 on 1
        // January and the date 22 January (4 / 3 + 20 = 21 days on).
        const QString name =
            import::buildStatementName({kind, i + 1, first.addSecs(3600LL * i), first.date().addDays(i / 3 + 20),
                                        kind == import::StatementKind::LW ? QChar('L') : QChar()});
        const QString path = importDir + '/' + name;
        QFile::copy(core::modelDbPath(), path);
        // QFile::copy carries the model's permissions over; a read-only model would make the
        // INSERT below fail.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        core::openStatement(path).exec(
            "INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp) VALUES (?, 1, ?)",
            {i, QStringLiteral("EMPRESA %1").arg(i)});
    }
    {
        // One transaction spares a commit per row, and the block closes the connection before any
        // listing is timed.
        db::Database index = core::openIndex();
        db::Transaction tr(index);
        // The name, company and date combination repeats only after 2800 rows (the least common
        // multiple of 50, 7 and 400).
        for (int i = 0; i < summaries; ++i)
            index.exec(
                "INSERT INTO TB_Account_Transactions_Summary3 (BasicControlAccountName, CompanyNumber, "
                "FileTypeName, DataImportacaoArquivo, OriginalFileName) VALUES (?, ?, 'LW4410 - Real', ?, 'x.txt')",
                {QStringLiteral("CONTA %1").arg(i % 50), QString::number(i % 7),
                 first.date().addDays(i % 400).toString("yyyy-MM-dd")});
        tr.commit();
    }
    std::printf("made %d statement databases and %d summary rows in %.2f s\n", statements, summaries,
                t.elapsed() / 1e3);

    QVector<qint64> times;
    int rowsListed = 0;
    for (int r = 0; r < runs; ++r) {
        // A new vector per run keeps rowsListed the count of one listing.
        QVector<history::HistoryRow> rows;
        t.restart();
        const QString error = history::ListHistory(importDir, &rows);
        times << t.elapsed();
        rowsListed = rows.size();
        if (!error.isEmpty()) {
            std::fprintf(stderr, "listing: %s\n", qPrintable(error));
            return 1;
        }
    }
    // Sorted, index size / 2 is the median: the third of 5 times, the upper middle one of 4.
    std::sort(times.begin(), times.end());
    std::printf("listed %d rows: best %lld ms, median %lld ms, worst %lld ms (%d runs)\n", rowsListed,
                static_cast<long long>(times.first()), static_cast<long long>(times[times.size() / 2]),
                static_cast<long long>(times.last()), runs);
    return 0;
}
