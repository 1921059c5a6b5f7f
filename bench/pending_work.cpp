// Work after a commit for many files, as a run that writes one file per card does: N files under
// temporary names, one record of N renames in one commit, then the renames with one flush of the
// folder. Prints the time of each phase and the flushes that reached the disk.
//   bench_pending_work [files]   (10000 by default)
#include "core/PendingWork.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TempFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

using namespace qor;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    db::Database index = db::Database::open(dir.filePath("index.db"), db::Key(), db::Mode::Create);
    const QString out = dir.filePath("cartoes");
    QDir().mkpath(out);

    QElapsedTimer t;
    t.start();
    QStringList temps;
    for (int i = 0; i < files; ++i) {
        paths::TempFile f(QDir(out).filePath(QStringLiteral("CARTAO%1.TXT").arg(i, 6, 10, QChar('0'))), "gravando");
        if (!f.isOpen() || !f.write(QByteArray(600, 'x')) || !f.closeFd()) {
            std::fprintf(stderr, "write failed: %d\n", f.error());
            return 1;
        }
        temps << f.keep();
    }
    const qint64 written = t.restart();

    core::PendingWork work("cartoes");
    for (const QString& temp : temps)
        work.rename(temp, QDir(out).filePath(QFileInfo(temp).fileName().section('.', 1, 2)));
    const qint64 stepped = t.restart();

    int syncs = paths::testing::syncs();
    {
        db::Transaction tx(index);
        work.record(index);
        tx.commit();
    }
    const qint64 recorded = t.restart();
    const int recordSyncs = paths::testing::syncs() - syncs;
    const qint64 bytes = index.scalar("SELECT sum(length(work)) FROM qor_pending").toLongLong();
    t.restart();

    syncs = paths::testing::syncs();
    const QStringList failed = work.finish(index).all();
    const qint64 finished = t.restart();
    const int finishSyncs = paths::testing::syncs() - syncs;
    if (!failed.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failed.first()));
        return 1;
    }
    std::printf("%d files: written and flushed %lld ms; steps %lld ms; record %lld ms (%d folder flushes, %lld "
                "bytes); renames %lld ms (%d folder flushes)\n",
                files, written, stepped, recorded, recordSyncs, bytes, finished, finishSyncs);
    return 0;
}
