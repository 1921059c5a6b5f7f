// Times opening an encrypted database read-only and reading one value, as the history listing
// and every short operation do: the cost of an open with a raw key.
#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace qor;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int opens = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.DAT");
    {
        auto d = db::Database::open(path, db::Key::fromPassword("bench-senha"), db::Mode::Create);
        d.exec("CREATE TABLE x (a)");
    }
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < opens; ++i) {
        auto d = db::Database::open(path, db::Key::fromPassword("bench-senha"), db::Mode::ReadOnly);
        d.scalar("SELECT count(*) FROM x");
    }
    std::printf("%d opens: %lld ms (%.3f ms each)\n", opens, static_cast<long long>(timer.elapsed()),
                double(timer.elapsed()) / opens);
    return 0;
}
