// What every program we ship does first: owner-only files and folders, and no core dump (a dump
// would hold the database keys and the SFTP password).
#include "platform/process/Hardening.h"
#include "tests/support/Child.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace qor;

namespace {

// Dies of SIGSEGV, hardened as the programs are or not.
[[noreturn]] void crash(bool hardened)
{
    if (hardened)
        platform::hardenProcess();
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
    std::abort();
}

static int crashPlain()
{
    crash(false);
}
QOR_TEST_CHILD(crashPlain, crashPlain);

static int crashHardened()
{
    crash(true);
}
QOR_TEST_CHILD(crashHardened, crashHardened);

// Under the usual umask 022 a program makes a file and a folder, then reports its core limit.
static int ownerOnly()
{
    ::umask(022);
    platform::hardenProcess();
    QFile f(QStringLiteral("cartoes.txt"));
    if (!f.open(QIODevice::WriteOnly) || !QDir().mkdir(QStringLiteral("EXPORTADOS")))
        return 2;
    rlimit core{};
    return ::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur == 0 && core.rlim_max == 0 ? 0 : 3;
}
QOR_TEST_CHILD(ownerOnly, ownerOnly);

// Runs a child under `ulimit -c unlimited` in `dir`; true when it died of SIGSEGV.
bool crashIn(const QString& dir, const char* child)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("ulimit -c unlimited && exec \"$0\" \"$1\""),
             QCoreApplication::applicationFilePath(), QStringLiteral("--qor-test-child=") + QLatin1String(child)});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::CrashExit && p.exitCode() == SIGSEGV;
}

QStringList cores(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("core*")}, QDir::Files);
}

} // namespace

TEST(Hardening, NoCoreFileEvenUnderUlimitUnlimited)
{
    QTemporaryDir plain, hardened;
    ASSERT_TRUE(crashIn(hardened.path(), "crashHardened"));
    EXPECT_EQ(cores(hardened.path()), QStringList());
    // The same crash without the hardening shows that this machine would have written one.
    ASSERT_TRUE(crashIn(plain.path(), "crashPlain"));
    if (cores(plain.path()).isEmpty())
        GTEST_SKIP() << "this machine writes no core file into the working folder (another core_pattern, "
                        "or a sanitizer run): the check above proves nothing here";
}

TEST(Hardening, FilesAndFoldersAreOwnerOnlyUnderAnyUmask)
{
    QTemporaryDir dir;
    QProcess p;
    p.setWorkingDirectory(dir.path());
    test::startChild(p, "ownerOnly");
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("cartoes.txt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("EXPORTADOS")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
