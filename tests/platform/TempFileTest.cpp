/*
 * Checks the temporary files that stand beside a target until commit() puts them under its name.
 * The tests follow a file through its possible ends: committed, discarded, kept, or dropped by the
 * destructor, and look at the folder after each. A tag in the temporary name lets leftovers() and
 * targetName() recognise such files later. Failures are expected as error codes or Portuguese
 * messages, never as exceptions.
 */
#include "platform/paths/TempFile.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace qor;

namespace {
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(TempFile, CommitReplacesTheTargetNameOwnerOnly)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("VemlaCorporate.txt");
    test::writeFile(target, "old");
    // With this umask an ordinary new file would be readable by everyone, so the checks below
    // prove that the class itself restricts the mode. The file is created in the constructor, so
    // the old umask can return right after it.
    const mode_t old = ::umask(022);
    paths::TempFile f(target);
    ::umask(old);
    ASSERT_TRUE(f.isOpen());
    EXPECT_TRUE(QFileInfo(f.path()).fileName().startsWith(".VemlaCorporate.txt.part."));
    // In Qt's permission flags 0x0077 covers group and others. The result must be 0 before the
    // commit and after it.
    EXPECT_EQ(QFileInfo(f.path()).permissions() & 0x0077, 0);
    ASSERT_TRUE(f.write("new"));
    EXPECT_EQ(f.commit(), "");
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(QFileInfo(target).permissions() & 0x0077, 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"VemlaCorporate.txt"});
}

TEST(TempFile, PlantedLinksChangeNothingOutsideTheFolder)
{
    QTemporaryDir dir, outside;
    const QString victim = outside.filePath("victim");
    test::writeFile(victim, "keep");
    const QString target = dir.filePath("out.txt");
    // A link at the target is replaced by the new file, not written through.
    ASSERT_TRUE(QFile::link(victim, target));
    paths::TempFile f(target, "exportando");
    ASSERT_TRUE(f.isOpen());
    // Two temporary files never share a name, so a name planted ahead is never opened.
    paths::TempFile g(target, "exportando");
    ASSERT_TRUE(g.isOpen());
    EXPECT_NE(f.path(), g.path());
    // Discarding one temporary file must not disturb the other, although both have the same target
    // and tag.
    g.discard();
    ASSERT_TRUE(f.write("data"));
    EXPECT_EQ(f.commit(), "");
    EXPECT_EQ(contents(victim), "keep");
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(contents(target), "data");
}

TEST(TempFile, DiscardKeepAndLeftovers)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("Vemla1.DAT");
    QString kept;
    {
        paths::TempFile dropped(target, "importando");
        ASSERT_TRUE(dropped.isOpen());
        // A file with the temporary name plus -journal is treated as part of it and has to
        // disappear with it.
        test::writeFile(dropped.path() + "-journal", "j");
        paths::TempFile k(target, "importando");
        // keep() returns the path and releases the file, so the destructor leaves it in place.
        kept = k.keep();
    } // the unkept one goes with its journal
    EXPECT_EQ(paths::TempFile::leftovers(dir.path(), "importando"), QStringList{kept});
    EXPECT_EQ(paths::TempFile::leftovers(dir.path(), "exportando"), QStringList{});
    EXPECT_EQ(paths::TempFile::targetName(QFileInfo(kept).fileName(), "importando"), "Vemla1.DAT");
    // A name without the temporary form gives an empty string, which is how finished files are
    // told from leftovers.
    EXPECT_EQ(paths::TempFile::targetName("Vemla1.DAT", "importando"), "");

    // A folder that cannot hold the file: an error, no exception, and a message for the user.
    test::writeFile(dir.filePath("afile"), "x");
    paths::TempFile bad(dir.filePath("afile/x.txt"));
    EXPECT_FALSE(bad.isOpen());
    // afile is a plain file used as a folder in the path, which the system reports as ENOTDIR.
    EXPECT_EQ(bad.error(), ENOTDIR);
    EXPECT_TRUE(paths::writeFileAtomically(dir.filePath("afile/x.txt"), "x").contains("afile/x.txt"));
    EXPECT_EQ(paths::writeFileAtomically(dir.filePath("small.txt"), "abc"), "");
    EXPECT_EQ(contents(dir.filePath("small.txt")), "abc");
}

TEST(TempFile, CopyKeepsBytesAndTime)
{
    QTemporaryDir dir;
    // 200003 bytes with a distinct ending, so a copy that lost its tail would not compare equal.
    const QString source = test::writeFile(dir.filePath("origem.txt"), QByteArray(200000, 'q') + "fim");
    const QDateTime written = QDateTime::currentDateTime().addDays(-3);
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    paths::TempFile copy(dir.filePath("copia.txt"), "arquivando");
    ASSERT_EQ(copy.copyFrom(source), "");
    EXPECT_EQ(copy.commit(), "");
    EXPECT_EQ(contents(dir.filePath("copia.txt")), contents(source));
    // The source was set back three days, so a copy stamped with the current time would fail here.
    // Whole seconds are compared, as file systems differ in finer precision.
    EXPECT_EQ(QFileInfo(dir.filePath("copia.txt")).lastModified().toSecsSinceEpoch(), written.toSecsSinceEpoch());

    // The temporary file exists before copyFrom() finds no source, so discard() is needed to clear
    // it away. The message names the source.
    paths::TempFile missing(dir.filePath("outra.txt"), "arquivando");
    EXPECT_TRUE(missing.copyFrom(dir.filePath("nada.txt")).contains("nada.txt"));
    missing.discard();
    EXPECT_EQ(paths::TempFile::leftovers(dir.path(), ""), QStringList());
}

// A copy stopped by a full disk (a file-size limit here) says why in Portuguese.
TEST(TempFile, CopyStoppedByAFullDiskSaysWhy)
{
    QTemporaryDir dir;
    const QString source = test::writeFile(dir.filePath("grande.bin"), QByteArray(1 << 20, 'x'));
    const QString target = dir.filePath("copia.bin");
    paths::TempFile out(target, QStringLiteral("copia"));
    ASSERT_TRUE(out.isOpen());
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowers just the soft limit, which a process may raise again without privileges. The limit
    // holds for the whole process, so the 1 MiB source is written beforehand and the limit is
    // lifted straight after the copy. With SIGXFSZ ignored, the write past 65536 bytes fails with
    // an error instead of ending the test run.
    small.rlim_cur = rlim_t(64 << 10);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString error = out.copyFrom(source);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    // The message names the target the user knows, not the temporary file.
    EXPECT_EQ(error, QString("Não foi possível gravar %1: Arquivo grande demais").arg(target));
}

TEST(TempFile, FoldersBesideTheTarget)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("2026.12.17_10.00.00");
    const QString a = paths::TempFile::makeFolder(target, "copiando");
    const QString b = paths::TempFile::makeFolder(target, "copiando");
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).isDir());
    EXPECT_EQ(QFileInfo(a).permissions() & 0x0077, 0);
    EXPECT_EQ(paths::TempFile::targetName(QFileInfo(a).fileName(), "copiando"), "2026.12.17_10.00.00");
    EXPECT_EQ(paths::TempFile::targetName(QFileInfo(b).fileName(), "copiando"), "2026.12.17_10.00.00");
    QDir().mkpath(target);
    EXPECT_EQ(paths::TempFile::targetName(QFileInfo(target).fileName(), "copiando"),
              ""); // a finished one is no leftover
    // Both temporary folders still exist at this point, so an empty list means that leftovers()
    // does not report folders.
    EXPECT_EQ(paths::TempFile::leftovers(dir.path(), "copiando"), QStringList());

    test::writeFile(dir.filePath("arquivo"), "x");
    int error = 0;
    EXPECT_EQ(paths::TempFile::makeFolder(dir.filePath("arquivo/x"), "copiando", &error), "");
    EXPECT_EQ(error, ENOTDIR);
}
