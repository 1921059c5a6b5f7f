/*
 * Runs MakeBKP, RunUnattendedBackup and BackupLeftovers against a temporary installation and
 * checks what they leave on disk, in the run table and in message boxes. A backup is a folder
 * named by date and time, holding a copy of the index database and an IMPORTADOS folder with the
 * text and data files of the import folder. The tests prepare import files and older backups,
 * start the run and read the results back. A run's start is stamped early and its end only when it
 * is done, so an empty end marks a run that was refused or failed.
 */
#include "reception/Backup.h"
#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/Session.h"
#include "platform/paths/TempFile.h"
#include "platform/ui/Ui.h"
#include "tests/reception/ReceptionSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace qor;
using namespace qor::reception;

namespace {

// Matches the name of a finished backup, such as 2020.01.01_00.00.00. The anchors keep out working
// names like .2020.01.01_00.00.00.copiando.AAAAAA, which have the same date inside.
const QRegularExpression kDated(QStringLiteral(R"(^\d{4}\.\d{2}\.\d{2}_\d{2}\.\d{2}\.\d{2}$)"));

// One run as stored in bkp_bkp; a time that has not been stamped reads as an empty text.
struct RunRow {
    QString start, end;
};

class BackupTest : public test::UiTest {
protected:
    void SetUp() override
    {
        test::UiTest::SetUp();
        // The configuration is shared by the whole process, so what an earlier test loaded is
        // dropped before the new installation exists. The call to configure below fills it again.
        core::config().set({});
        install = std::make_unique<test::TempInstall>();
        importDir = outside.filePath(QStringLiteral("importacao"));
        QDir().mkpath(importDir);
        appBkp = install->path(QStringLiteral("\\BKP"));
        configure(install->app() + QStringLiteral("/bkp")); // the application's BKP, spelled otherwise
        // A short wait keeps the test that holds a database locked from lasting the full busy
        // timeout.
        SetBackupLockWait(200);
    }
    void TearDown() override
    {
        // The wait is a setting outside the fixture, so the usual value has to be put back for the
        // tests that follow.
        SetBackupLockWait(db::Database::kBusyTimeoutMs);
        install.reset();
        test::UiTest::TearDown();
    }

    // Leaves exactly one configuration row and reloads it, so the next MakeBKP works with the
    // given folder. Tests call it again to change the folder midway; an empty text stands for a
    // backup folder that was not configured.
    void configure(const QString& backupFolder)
    {
        db::Database index = core::openIndex();
        index.exec(QStringLiteral("DELETE FROM cfg_config"));
        index.exec(QStringLiteral("INSERT INTO cfg_config (cfg_project_nickname, cfg_corporate_import_directory,"
                                  " cfg_bkp_storage_directory) VALUES (?, ?, ?)"),
                   {core::kProjectNickname, importDir, backupFolder});
        core::config().reload().orThrow();
    }

    // A statement database of the import folder with `rows` rows.
    QString statement(const QString& name, int rows = 3)
    {
        const QString path = importDir + '/' + name;
        // The connection is local to this helper and is gone when it returns, so it holds no lock
        // on the file while a backup copies it.
        db::Database d = db::Database::open(path, core::modelKey(), db::Mode::Create);
        d.exec(QStringLiteral("CREATE TABLE t (v INTEGER)"));
        // The values run from 0 to rows - 1, and the tests compare copies by the number of rows.
        for (int i = 0; i < rows; ++i)
            d.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {i});
        return path;
    }

    // An earlier backup folder (with its IMPORTADOS entry spelled as given).
    QString olderBackup(const QString& root, const QString& name, const QString& imported = "IMPORTADOS")
    {
        // The IMPORTADOS entry is what makes a folder count as an earlier backup; the folder's own
        // name may be anything.
        test::writeFile(root + '/' + name + '/' + imported + "/x.txt", "old");
        return root + '/' + name;
    }

    // QDir sorts by name, and these names run from year down to second, so the last entry is the
    // newest backup. Hidden folders are not listed.
    static QStringList datedFolders(const QString& root)
    {
        QStringList out;
        for (const QString& e : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (kDated.match(e).hasMatch())
                out << e;
        return out;
    }

    // Files under a folder whose names say they were left half-written.
    static QStringList leftovers(const QString& root)
    {
        QStringList out;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            // targetName gives an empty text for an ordinary file name, so a non-empty one marks a
            // temporary file. SQLite names its rollback journal after the database with -journal
            // added.
            if (!paths::TempFile::targetName(QFileInfo(f).fileName(), {}).isEmpty() ||
                f.endsWith(QLatin1String("-journal")))
                out << f;
        }
        return out;
    }

    // Hidden folders: what a backup being written or removed leaves.
    static QStringList hiddenFolders(const QString& root)
    {
        // QDir::Hidden adds the dot names to the ordinary ones rather than replacing them, hence
        // the filter on the leading dot.
        return QDir(root)
            .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System)
            .filter(QRegularExpression("^\\."));
    }

    // Sorted by bkp_id, so the last row is the one added most recently.
    static QVector<RunRow> runRows()
    {
        QVector<RunRow> out;
        // The connection is a temporary that ends with this statement, so the loop below depends
        // on the record set being usable without it.
        db::RecordSet rs = core::openIndex(db::Mode::ReadOnly)
                               .query(QStringLiteral("SELECT bkp_start, bkp_end FROM bkp_bkp ORDER BY bkp_id"));
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out.push_back({rs.text("bkp_start"), rs.text("bkp_end")});
        return out;
    }

    QTemporaryDir outside;
    std::unique_ptr<test::TempInstall> install;
    QString importDir, appBkp;
};

TEST_F(BackupTest, CopiesIndexAndImportFolderAndRemovesOlderBackups)
{
    // Four of these files belong in the backup. The hidden .oculto.dat, outro.csv and the folder
    // pasta.dat do not. The extension counts in either letter case, and notas.dat is copied
    // although it is no database.
    statement(QStringLiteral("Vemla001_20260105.DAT"));
    test::writeFile(importDir + "/b.txt", "segundo");
    test::writeFile(importDir + "/A.TXT", "primeiro");
    test::writeFile(importDir + "/notas.dat", "não é um banco de dados");
    test::writeFile(importDir + "/.oculto.dat", "hidden");
    test::writeFile(importDir + "/outro.csv", "x");
    QDir().mkpath(importDir + "/pasta.dat");
    // Both of these have to go: the second has no date in its name and spells its entry in small
    // letters. The folder guardar has no such entry and solto.txt is a file, so they stay.
    const QString old1 = olderBackup(appBkp, "2020.01.01_00.00.00");
    const QString old2 = olderBackup(appBkp, "qualquer", "importados");
    test::writeFile(appBkp + "/guardar/y.txt", "no IMPORTADOS here");
    test::writeFile(appBkp + "/solto.txt", "a file in BKP");
    // The link's target looks just like an earlier backup, so a clean-up that went through the
    // link would delete files outside BKP.
    const QString elsewhere = olderBackup(outside.filePath("alheio"), "2019.01.01_00.00.00");
    ASSERT_TRUE(QFile::link(elsewhere, appBkp + "/link")); // a link is never followed

    // Has to exist before MakeBKP starts, since it records the progress while the backup runs.
    test::ProgressRecorder progress;
    EXPECT_EQ(MakeBKP(), BackupEnd::Done);
    EXPECT_TRUE(ui::testing::shown().isEmpty()) << ui::testing::shownTexts().join('|').toStdString();

    const QStringList dated = datedFolders(appBkp);
    ASSERT_EQ(dated.size(), 1);
    const QString folder = appBkp + '/' + dated.first();
    EXPECT_FALSE(QFileInfo::exists(old1));
    EXPECT_FALSE(QFileInfo::exists(old2));
    EXPECT_TRUE(QFileInfo::exists(appBkp + "/guardar/y.txt"));
    EXPECT_TRUE(QFileInfo::exists(appBkp + "/solto.txt"));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/IMPORTADOS/x.txt"));

    EXPECT_TRUE(
        db::Database::open(folder + "/VemlaIndex.dat", core::indexKey(), db::Mode::ReadOnly).hasTable("bkp_bkp"));
    // QDir::Name sorts capitals ahead of small letters, which is why Vemla001_20260105.DAT comes
    // before b.txt here.
    EXPECT_EQ(
        QDir(folder + "/IMPORTADOS").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        QStringList({"A.TXT", "Vemla001_20260105.DAT", "b.txt", "notas.dat"}));
    // The database copy is judged by its content, its three rows, while the other files are
    // compared byte for byte.
    EXPECT_EQ(db::Database::open(folder + "/IMPORTADOS/Vemla001_20260105.DAT", core::modelKey(), db::Mode::ReadOnly)
                  .scalar("SELECT count(*) FROM t")
                  .toInt(),
              3);
    for (const char* f : {"A.TXT", "b.txt", "notas.dat"})
        EXPECT_EQ(test::readFile(folder + "/IMPORTADOS/" + f), test::readFile(importDir + '/' + f)) << f;
    EXPECT_TRUE(leftovers(folder).isEmpty());

    // Four files: n + 4 steps, the last one reaching 100%.
    const auto& v = progress.view;
    EXPECT_EQ(v.caption, kBackupCaption);
    // The window has ten letter cells: one blank, the six letters of BACKUP and three blanks.
    EXPECT_EQ(QStringList(std::begin(v.letters), std::end(v.letters)),
              QStringList({"", "B", "A", "C", "K", "U", "P", "", "", ""}));
    EXPECT_EQ(v.steps, 8);
    EXPECT_EQ(v.holds, 1);
    // One step prepares, five copy (the index and four files), one deletes the old backups and one
    // finishes, which makes the eight steps.
    EXPECT_EQ(v.statuses,
              QStringList({"Preparando Arquivo a Copiar", "Copiando Arquivos", "Copiando Arquivos", "Copiando Arquivos",
                           "Copiando Arquivos", "Copiando Arquivos", "Apagando BKP Antigo", "Finalizando"}));
    // The copying order ignores letter case, so Vemla001_20260105.DAT comes last, unlike in the
    // listing above. The two empty names belong to the deleting and finishing steps, which clear
    // the file name.
    EXPECT_EQ(v.files, QStringList({"VemlaIndex.dat", "A.TXT", "b.txt", "notas.dat", "Vemla001_20260105.DAT", "", ""}));

    const auto rows = runRows(); // an empty run table gets its row
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows[0].start.isEmpty());
    EXPECT_FALSE(rows[0].end.isEmpty());
}

TEST_F(BackupTest, AnotherBackupFolderKeepsItsBackupsAndEmptyImportFolderGivesFourSteps)
{
    const QString mine = outside.filePath("copias");
    const QString earlier = olderBackup(mine, "2019.01.01_00.00.00");
    const QString old = olderBackup(appBkp, "2020.01.01_00.00.00");
    // The trailing slash checks that such a spelling of the folder is accepted too.
    configure(mine + '/');

    test::ProgressRecorder progress;
    EXPECT_EQ(MakeBKP(), BackupEnd::Done);
    // With no file to copy, n + 4 is just 4.
    EXPECT_EQ(progress.view.steps, 4);
    // Old backups are removed from the application's BKP alone. The one already in the configured
    // folder stays, and the one in BKP goes although the new backup was written elsewhere.
    EXPECT_TRUE(QFileInfo::exists(earlier));
    EXPECT_FALSE(QFileInfo::exists(old));
    const QStringList dated = datedFolders(mine);
    ASSERT_EQ(dated.size(), 2);
    const QString folder = mine + '/' + dated.last();
    EXPECT_TRUE(QFileInfo(folder + "/VemlaIndex.dat").isFile());
    // IMPORTADOS is created even when there is nothing to put in it.
    EXPECT_TRUE(QDir(folder + "/IMPORTADOS").isEmpty());
}

TEST_F(BackupTest, RefusalsWriteNothingAndLeaveTheEndEmpty)
{
    enum Case { NotConfigured, Relative, IndexInUse, FolderExists };
    // Whatever the reason, a refusal has to look the same: one critical box, a start without an
    // end, no new dated folder and the older backup still in place.
    for (Case c : {NotConfigured, Relative, IndexInUse, FolderExists}) {
        SCOPED_TRACE(int(c));
        // The recorded boxes pile up across rounds, and the check for exactly one box needs a
        // fresh list each time.
        ui::testing::clear();
        const QString mine = outside.filePath(QStringLiteral("recusa%1").arg(int(c)));
        QDir().mkpath(mine);
        configure(c == NotConfigured ? QString() : c == Relative ? QStringLiteral("copias") : mine);
        const QString old = olderBackup(appBkp, "2020.01.01_00.00.00");
        test::writeFile(importDir + "/a.txt", "x");
        // The next seconds' folders are there already.
        const QDateTime now = QDateTime::currentDateTime();
        // MakeBKP names its folder by the second in which it runs. Taking ten seconds in a row
        // means that the call meets an existing folder even if it starts a few seconds after now
        // was read.
        if (c == FolderExists)
            for (int s = 0; s < 10; ++s)
                QDir().mkpath(mine + '/' + BackupName(now.addSecs(s)));
        std::optional<db::Database> holder;
        // An open read-only connection to the index is enough to have the backup refused as in
        // use.
        if (c == IndexInUse)
            holder.emplace(core::openIndex(db::Mode::ReadOnly));

        EXPECT_EQ(MakeBKP(), BackupEnd::Refused);
        // Released before the run table is read and before the next round writes its configuration
        // into the index.
        holder.reset();
        ASSERT_EQ(ui::testing::shown().size(), 1);
        const auto& box = ui::testing::shown().first();
        EXPECT_EQ(box.style, ui::Critical);
        EXPECT_EQ(box.title, ui::kAppTitle);
        // A relative folder is answered with the same message as an empty one.
        if (c == NotConfigured || c == Relative)
            EXPECT_EQ(box.text, kBackupNotConfigured);
        else if (c == IndexInUse)
            EXPECT_EQ(box.text, kBackupInUse);
        else
            EXPECT_TRUE(QRegularExpression("^Impossível continuar BACKUP\\. A pasta \\[" +
                                           QRegularExpression::escape(mine) + "/[0-9._]{19}\\] Já existe\\.$")
                            .match(box.text)
                            .hasMatch())
                << box.text.toStdString();
        EXPECT_TRUE(QFileInfo::exists(old));
        // In the last case the ten folders made above are still the only ones, so the backup
        // neither added nor removed any.
        EXPECT_EQ(datedFolders(mine).size(), c == FolderExists ? 10 : 0);
        EXPECT_EQ(datedFolders(appBkp).size(), 1); // the older one only
        // The rows of earlier rounds are still in the table, so only the last one speaks for this
        // round.
        const auto rows = runRows();
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_FALSE(rows.last().start.isEmpty());
        EXPECT_TRUE(rows.last().end.isEmpty());
    }
}

TEST_F(BackupTest, FailuresShowNumberAndDescription)
{
    enum Case { FolderIsAFile, ParentMissing, AppBkpIsAFile };
    // AppBkpIsAFile has to come last: it replaces the BKP folder by a file, and the other cases
    // need the folder for their older backup.
    for (Case c : {FolderIsAFile, ParentMissing, AppBkpIsAFile}) {
        SCOPED_TRACE(int(c));
        ui::testing::clear();
        // Emptied in each round, so that the number of rows below counts this run alone.
        core::openIndex().exec(QStringLiteral("DELETE FROM bkp_bkp"));
        const QString mine = outside.filePath(QStringLiteral("falha%1").arg(int(c)));
        QString old;
        if (c == FolderIsAFile) {
            configure(test::writeFile(mine, "a file where the backup folder should be"));
        } else if (c == ParentMissing) {
            // More than one level of this path is missing, as the folder above nao is never
            // created either.
            configure(mine + "/nao/existe");
        } else {
            configure(mine);
            QDir(appBkp).removeRecursively();
            test::writeFile(appBkp, "a file where BKP should be");
        }
        // With a file in the place of BKP there is nowhere to put an older backup, so old stays
        // empty and its check is skipped.
        if (c != AppBkpIsAFile)
            old = olderBackup(appBkp, "2020.01.01_00.00.00");
        test::writeFile(importDir + "/a.txt", "x");

        EXPECT_EQ(MakeBKP(), BackupEnd::Failed);
        ASSERT_EQ(ui::testing::shown().size(), 1);
        const auto& box = ui::testing::shown().first();
        EXPECT_EQ(box.style, ui::Critical);
        EXPECT_EQ(box.title, ui::kAppTitle);
        // The three causes differ, but they are all reported under number 76, followed by a
        // description and the common closing text.
        EXPECT_TRUE(box.text.startsWith("76 - Caminho não encontrado: ")) << box.text.toStdString();
        EXPECT_TRUE(box.text.endsWith(kBackupFailureTail));
        if (!old.isEmpty()) {
            EXPECT_TRUE(QFileInfo::exists(old));
        }
        const auto rows = runRows();
        if (c == AppBkpIsAFile) {
            EXPECT_TRUE(rows.isEmpty()); // before the start is stamped
        } else {
            ASSERT_EQ(rows.size(), 1);
            EXPECT_TRUE(rows[0].end.isEmpty());
        }
        EXPECT_TRUE(leftovers(outside.path()).isEmpty());
    }
}

// A disk that fills: a file-size limit stops the copy of a large file.
TEST_F(BackupTest, FullDiskEndsTheBackupWithoutHalfWrittenFiles)
{
    const QString old = olderBackup(appBkp, "2020.01.01_00.00.00");
    // The limit is the size of the index plus 512 KiB, and grande.txt is made 1 MiB larger than
    // the limit. The index copy therefore has room to succeed, and the failure falls on the import
    // file.
    const qint64 limit = QFileInfo(core::indexDbPath()).size() + (512 << 10);
    test::writeFile(importDir + "/grande.txt", QByteArray(int(limit + (1 << 20)), 'x'));
    test::writeFile(importDir + "/pequeno.txt", "x");

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write returns an error instead, and MakeBKP can report it.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, as a process may raise it again up to the unchanged hard
    // limit.
    small.rlim_cur = rlim_t(limit);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // No check stands between setting and lifting the limit, because a failed ASSERT would return
    // with the limit still in force for the rest of the program.
    const BackupEnd end = MakeBKP();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(end, BackupEnd::Failed);
    ASSERT_EQ(ui::testing::shown().size(), 1);
    const QString text = ui::testing::shown().first().text;
    // A write that fails at the size limit is reported in the same way as a full disk.
    EXPECT_TRUE(text.startsWith("61 - Disco cheio: ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(kBackupFailureTail));
    EXPECT_TRUE(leftovers(appBkp).isEmpty());
    EXPECT_EQ(hiddenFolders(appBkp), QStringList()); // the partial copy went with the failure
    EXPECT_TRUE(QFileInfo::exists(old));
    // The start was stamped before the copying began, so the failed run leaves a row whose end is
    // empty.
    EXPECT_TRUE(runRows().last().end.isEmpty());
}

// A backup folder others can write: what stands at a leftover's name is removed without following
// any link, and a folder of another account is not ours to empty, nor to tell of.
TEST_F(BackupTest, LeftoversOfASharedFolderAreRemovedWithoutFollowingLinks)
{
    const QString shared = outside.filePath("compartilhada");
    const QString victim = outside.filePath("vitima");
    test::writeFile(victim + "/IMPORTADOS/guardado.txt", "do usuario");
    configure(shared);
    // Working folders start with a dot and carry the date, then copiando or apagando, then six
    // characters. The first is itself a link, the second a real folder with links inside, and the
    // third is handed to another account below.
    const QString linked = shared + "/.2020.01.01_00.00.00.copiando.AAAAAA";
    const QString real = shared + "/.2020.01.01_00.00.00.apagando.BBBBBB";
    const QString foreign = shared + "/.2020.01.01_00.00.00.copiando.CCCCCC";
    QDir().mkpath(real);
    ASSERT_TRUE(QFile::link(victim, linked));
    ASSERT_TRUE(QFile::link(victim, real + "/IMPORTADOS"));
    ASSERT_TRUE(QFile::link(victim + "/IMPORTADOS/guardado.txt", real + "/arquivo"));
    test::writeFile(foreign + "/deles.txt", "x");
    // Giving a folder to another user needs root rights on Linux, so the test has to run with
    // them.
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 4242, 4242), 0);

    EXPECT_EQ(MakeBKP(), BackupEnd::Done);
    // The victim folder could be reached through three links, so its file surviving shows that the
    // links themselves were removed and not what they point to.
    EXPECT_EQ(test::readFile(victim + "/IMPORTADOS/guardado.txt"), "do usuario");
    // isSymLink looks at the link itself, whereas exists would follow it and answer for the
    // target.
    EXPECT_FALSE(QFileInfo(linked).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(real));
    EXPECT_TRUE(QFileInfo::exists(foreign + "/deles.txt"));
    EXPECT_EQ(datedFolders(shared).size(), 1);

    // The start-up's sweep likewise: a folder of ours goes, a link in it is unlinked.
    const QString killed = shared + "/.2021.01.01_00.00.00.copiando.DDDDDD";
    QDir().mkpath(killed + "/IMPORTADOS");
    // Here the link sits one level deeper, inside IMPORTADOS, so the sweep must not follow links
    // further down either.
    ASSERT_TRUE(QFile::link(victim, killed + "/IMPORTADOS/ligado"));
    EXPECT_EQ(BackupLeftovers({}), QStringList()); // another account's folder: left alone, untold
    EXPECT_TRUE(QFileInfo::exists(foreign + "/deles.txt"));
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_EQ(test::readFile(victim + "/IMPORTADOS/guardado.txt"), "do usuario");
}

// A write transaction elsewhere does not stop the copy (it holds what was committed); a lock
// kept past the wait leaves that file out, and the older backups stay.
TEST_F(BackupTest, LiveDatabasesAreCopiedOrLeftOutWhenLockedPastTheWait)
{
    const QString open = statement(QStringLiteral("Vemla001.DAT"));
    const QString locked = statement(QStringLiteral("Vemla002.DAT"));
    const QString old = olderBackup(appBkp, "2020.01.01_00.00.00");
    db::Database writer = db::Database::open(open, core::modelKey());
    // BEGIN IMMEDIATE reserves the right to write but still lets others read, so this file can be
    // copied. BEGIN EXCLUSIVE below shuts readers out as well.
    writer.exec(QStringLiteral("BEGIN IMMEDIATE"));
    writer.exec(QStringLiteral("INSERT INTO t VALUES (99)"));
    db::Database holder = db::Database::open(locked, core::modelKey());
    holder.exec(QStringLiteral("BEGIN EXCLUSIVE"));

    // A file left out is no failure: the run ends as Done and shows no box.
    EXPECT_EQ(MakeBKP(), BackupEnd::Done);
    EXPECT_TRUE(ui::testing::shown().isEmpty());
    // Committed only after the backup, so the row 99 was pending all through the copy. The copy
    // must therefore hold 3 rows, not 4.
    writer.exec(QStringLiteral("COMMIT"));
    holder.exec(QStringLiteral("COMMIT"));

    const QStringList dated = datedFolders(appBkp);
    ASSERT_EQ(dated.size(), 2); // the older one stays: this backup left a file out
    EXPECT_TRUE(QFileInfo::exists(old));
    const QString imported = appBkp + '/' + dated.last() + "/IMPORTADOS";
    // Vemla002.DAT is missing altogether; neither an empty file nor a temporary one stands in its
    // place.
    EXPECT_EQ(QDir(imported).entryList(QDir::Files | QDir::Hidden), QStringList({"Vemla001.DAT"}));
    EXPECT_EQ(db::Database::open(imported + "/Vemla001.DAT", core::modelKey(), db::Mode::ReadOnly)
                  .scalar("SELECT count(*) FROM t")
                  .toInt(),
              3);
    // The end is stamped even though one file was left out.
    EXPECT_FALSE(runRows().last().end.isEmpty());
}

TEST_F(BackupTest, CopyWhileAWriterUpdatesInALoopIsConsistent)
{
    const QString path = statement(QStringLiteral("Vemla001.DAT"), 2000);
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    std::thread writer([&] {
        db::Database d = db::Database::open(path, core::modelKey());
        while (!stop) {
            // Each transaction changes about a seventh of the rows and adds exactly one. After n
            // commits the table has 2000 + n rows, which the last check of this test builds on.
            db::Transaction tx(d);
            d.exec(QStringLiteral("UPDATE t SET v = v + 1 WHERE v % 7 = ?"), {commits % 7});
            d.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {commits.load()});
            tx.commit();
            ++commits;
            // A breath between commits, as a real writer has: a writer that never lets go would
            // starve the copy on a loaded machine, and the file would rightly be left out.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // Waits until the writer is well under way, so that the backup really meets a database in use.
    while (commits < 20)
        std::this_thread::yield();
    // The writer leaves the copy a moment between commits; on a loaded machine that moment may
    // come later than the other tests' short wait.
    SetBackupLockWait(db::Database::kBusyTimeoutMs);
    // The counter is raised after the commit, so at least this many added rows are already stored
    // when the backup starts.
    const int before = commits;
    const BackupEnd end = MakeBKP();
    const int after = commits;
    // The writer is stopped and joined ahead of the ASSERTs below, since returning with a thread
    // that is still joinable would end the whole program.
    stop = true;
    writer.join();

    EXPECT_EQ(end, BackupEnd::Done);
    EXPECT_GT(after, before) << "the writer kept writing during the backup";
    const QStringList dated = datedFolders(appBkp);
    ASSERT_EQ(dated.size(), 1);
    db::Database copy = db::Database::open(appBkp + '/' + dated.first() + "/IMPORTADOS/Vemla001.DAT", core::modelKey(),
                                           db::Mode::ReadOnly);
    // SQLite answers with the single text ok when it finds the database sound; pages mixed from
    // different commits could show up here as errors.
    EXPECT_EQ(copy.scalar("PRAGMA integrity_check").toString(), "ok");
    // A lower bound only, as the writer may commit further rows before the copy is taken. With
    // before at 25, say, the copy needs at least 2025 rows.
    EXPECT_GE(copy.scalar("SELECT count(*) FROM t").toInt(), 2000 + before);
}

TEST_F(BackupTest, UnattendedRunStampsTheSchedulersRowAndReturnsItsCode)
{
    // A row with a project but no times, as the scheduler leaves it, which the run is to fill in
    // instead of adding its own.
    core::openIndex().exec(QStringLiteral("INSERT INTO bkp_bkp (bkp_project_nickname) VALUES (?)"),
                           {core::kProjectNickname});
    EXPECT_EQ(RunUnattendedBackup(), 0);
    auto rows = runRows();
    ASSERT_EQ(rows.size(), 1); // the scheduler's row, not a new one
    EXPECT_FALSE(rows[0].start.isEmpty());
    EXPECT_FALSE(rows[0].end.isEmpty());

    configure(QString());
    // Without a backup folder the run is refused, and the code is 1 instead of 0.
    EXPECT_EQ(RunUnattendedBackup(), 1);
    rows = runRows();
    // The first row already has its times, so this run got a row of its own, which keeps an empty
    // end.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[1].end.isEmpty());
}

TEST_F(BackupTest, StartWhileAnotherRunHoldsTheProgramIsRefused)
{
    {
        // Holds the program as another run would. The braces release it before the final MakeBKP,
        // which must succeed again.
        core::BusyGuard held;
        EXPECT_EQ(MakeBKP(), BackupEnd::Busy);
    }
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown().first().text, core::kBusyMessage);
    // Being busy is told as information rather than as an error, and unlike a refusal it leaves no
    // row in the run table.
    EXPECT_EQ(ui::testing::shown().first().style, ui::Information);
    EXPECT_TRUE(runRows().isEmpty());
    EXPECT_TRUE(datedFolders(appBkp).isEmpty());
    EXPECT_EQ(MakeBKP(), BackupEnd::Done);
}

} // namespace
