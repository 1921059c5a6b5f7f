// Times ORDER BY over card-holder names with the names collation against NOCASE, on an unkeyed
// database as the report database is: a report over a million rows sorts them once.
#include "platform/db/Collation.h"
#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace qor;

// Fills one table with pseudo-random names in a single transaction, then runs the same sorting
// query under each collation in turn and prints its time beside a sum over the sorted rows.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    QTemporaryDir dir;
    auto d = db::Database::open(dir.filePath("nomes.db"), db::Key(), db::Mode::Create);
    d.exec("CREATE TABLE n (nome TEXT, valor INTEGER)");
    const QStringList first = {"JOSÉ", "JOÃO", "MARIA", "ANA", "ÁLVARO", "ALBERTO", "ZÉLIA", "CÉSAR", "ÍRIS", "OTÁVIO"};
    const QStringList last = {"DA SILVA", "SOUZA", "D'AVILA", "CONCEIÇÃO", "ARAÚJO", "FALCÃO", "PEREIRA"};
    {
        db::Transaction tx(d);
        db::Statement ins = d.prepare("INSERT INTO n VALUES (?, ?)");
        // A fixed seed gives the same names on each run with the same C library, so timings can be
        // compared.
        std::srand(7);
        for (int i = 0; i < rows; ++i)
            ins.execute({first[std::rand() % first.size()] + ' ' + last[std::rand() % last.size()] + ' ' +
                             QString::number(std::rand() % 5000),
                         i});
        tx.commit();
    }
    // NOCASE and the names collation each run twice in mirrored places, which evens out any gain
    // from a warm cache.
    for (const char* collation : {"NOCASE", db::kNamesCollation, "BINARY", db::kNamesCollation, "NOCASE"}) {
        QElapsedTimer timer;
        timer.start();
        // LIMIT -1 sets no limit, but OFFSET 1 drops the first row in order, so the sum depends on
        // the sort and sqlite cannot leave it out.
        const QVariant sum = d.scalar(QStringLiteral("SELECT sum(valor) FROM (SELECT valor FROM n ORDER BY nome "
                                                     "COLLATE %1 LIMIT -1 OFFSET 1)")
                                          .arg(QLatin1String(collation)));
        std::printf("%d rows ORDER BY COLLATE %-7s %6lld ms (%s)\n", rows, collation,
                    static_cast<long long>(timer.elapsed()), qPrintable(sum.toString()));
    }
    return 0;
}
