// A link planted at any name a routine writes through (its temporary file, the old fixed names
// those files once had, the target itself) changes nothing outside the folder: the temporary file
// is made exclusively, so a link at its name stops the routine, and the final rename replaces a
// link at the target instead of writing through it.
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/Installer.h"
#include "core/PendingWork.h"
#include "export/ExportOutput.h"
#include "export/TextExportFile.h"
#include "import/LwImport.h"
#include "import/PostImport.h"
#include "import/StatementDatabase.h"
#include "import/StatementWrite.h"
#include "masterdata/Migration.h"
#include "platform/db/Database.h"
#include "platform/failure/Failure.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TempFile.h"
#include "platform/report/Renderer.h"
#include "platform/report/Template.h"
#include "platform/settings/Settings.h"
#include "platform/sftp/Client.h"
#include "platform/sheet/SheetWriter.h"
#include "reception/Backup.h"
#include "reception/RoutineSupport.h"
#include "reception/SftpJob.h"
#include "shell/Autostart.h"
#include "tests/import/ImportRunSupport.h"
#include "tests/import/LwSample.h"
#include "tests/support/FixedClock.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cctype>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace qor;

namespace {

// Stands in for the random end of a temporary name. Once setFixedSuffix is given this value, a
// test can work out the name a routine is about to use and put a link there first.
const QString kFixed = QStringLiteral("AAAAAA");
const QByteArray kVictim = "outside, untouched";

// One row of the parameterised test. The test plants a link at target, at the temporary name built
// from target and tag, and at each of oldNames. The first is expected to be replaced by a real
// file, while the other two must still be links at the end. A wrong tag would put the link where
// the routine never looks, and the run that should stop would succeed.
struct Routine {
    const char* name;
    QString target; // in the folder
    QString tag;    // of its temporary file
    QStringList oldNames;
    // Runs the routine on the folder; true when it reports success.
    std::function<bool(const QString& dir)> run;
};

// Some old temporary names carried the process number, so their links can only be named at run
// time. applicationPid is static and needs no application object, which matters because routines()
// is also called while the tests are being registered.
QString pid()
{
    return QString::number(QCoreApplication::applicationPid());
}

// Throws or returns false on failure, as each routine reports it.
bool succeeds(const std::function<bool()>& f)
{
    // Turns both ways of failing into false, so that a routine that throws counts as stopped and
    // doesn't end the test. Only exceptions derived from std::exception are caught.
    try {
        return f();
    } catch (const std::exception&) {
        return false;
    }
}

// Builds the table afresh on each call: for the parameter range, for the test names and inside
// each test. Positions in it serve as parameters, so the order must be the same each time. Calls
// made during registration come before any SetUp, so work that touches files or settings belongs
// inside the run lambdas, not in this body.
std::vector<Routine> routines()
{
    std::vector<Routine> all;
    all.push_back(
        {"database copy", "VemlaIndex.DAT", "copia", {".VemlaIndex.DAT." + pid() + "-0.part"}, [](const QString& dir) {
             return succeeds([&] {
                 // The source lies in the parent of the folder under test, so the folder holds
                 // just the links and what the routine itself writes.
                 db::Database src = db::Database::open(dir + "/../fonte.DAT", db::Key(), db::Mode::Create);
                 // Each routine is run twice on the same folder, and the source survives the first
                 // run. Without IF NOT EXISTS the second run would fail here and not in the copy.
                 src.exec("CREATE TABLE IF NOT EXISTS t (x)");
                 src.backupTo(dir + "/VemlaIndex.DAT", db::Key());
                 return true;
             });
         }});
    all.push_back(
        {"archive copy", "GA___TQ.TXT", "copiando", {".GA___TQ.TXT." + pid() + "-0.part"}, [](const QString& dir) {
             return succeeds([&] {
                 test::writeFile(dir + "/../GA.txt", "cartao 376612345678901");
                 int sourceError = 0;
                 return reception::CopyWholeFile(dir + "/../GA.txt", dir + "/GA___TQ.TXT", &sourceError);
             });
         }});
    all.push_back({"text export", "VemlaCorporate.txt", "gravando", {}, [](const QString& dir) {
                       exporting::TextExportFile f;
                       return f.open(dir + "/VemlaCorporate.txt") && f.line("376612345678901") && f.commit();
                   }});
    all.push_back({"layout export",
                   "saida.txt",
                   exporting::kExportTag,
                   {".saida.txt.exportando", ".saida.txt.anterior"},
                   [](const QString& dir) {
                       // The steps of an export are made by hand up to the final rename from
                       // tempPath to target. The planted temporary name has to stop this chain
                       // before the rename, and the rename is what replaces the link at the
                       // target. renameDurably returns an empty string on success.
                       return succeeds([&] {
                           const auto out = exporting::OpenTextOutput(dir + "/saida.txt");
                           out->header("CABECALHO", {});
                           out->record("376612345678901", {});
                           out->trailer("RODAPE", {});
                           out->finish();
                           out->checkTarget();
                           out->hold();
                           return paths::renameDurably(out->tempPath(), out->target()).isEmpty();
                       });
                   }});
    all.push_back({"workbook", "Gastos.xlsx", "planilha-" + pid(), {}, [](const QString& dir) {
                       sheet::Writer w;
                       // The chain stops at the first failure, so when open is refused nothing is
                       // written or closed. open and close report an error text, empty on success,
                       // while text returns a bool.
                       return w.open(dir + "/Gastos.xlsx").isEmpty() && w.text(1, 1, "376612345678901") &&
                              w.close().isEmpty();
                   }});
    all.push_back({"report PDF", "Relatorio.pdf", "gerando", {}, [](const QString& dir) {
                       const QString database = dir + "/../relatorios.db";
                       // Created on the first run only: the second finds the file, and a repeated
                       // CREATE TABLE t would throw outside any handler here.
                       if (!QFileInfo::exists(database))
                           db::Database::open(database, db::Key(), db::Mode::Create).exec("CREATE TABLE t (x)");
                       report::Template t;
                       const QString e = report::ParseTemplate(R"({"format": "qor-report", "version": 1,
                           "title": "T", "query": "SELECT 1 AS x", "bands": {}})",
                                                               &t);
                       return e.isEmpty() && report::RenderPdf(t, database, {}, dir + "/Relatorio.pdf").isEmpty();
                   }});
    all.push_back({"secrets", "qor_secrets.conf", "part", {}, [](const QString& dir) {
                       settings::Secrets s;
                       s.set("senha", "segredo");
                       return s.save(dir);
                   }});
    all.push_back({"autostart entry", "qor_scheduler_corp.desktop", "part", {}, [](const QString& dir) {
                       return shell::WriteSchedulerAutostart(dir, "/opt/qor").isEmpty();
                   }});
    all.push_back({"SFTP job script", "downloader.sh", "part", {}, [](const QString& dir) {
                       // The installation folder is set for the whole process, so it is cleared
                       // again before returning. The result is kept in ok first, so that the
                       // clearing happens whether the script was written or not.
                       platform::setInstallation(dir);
                       reception::JobSpec job;
                       job.clientFolder = dir;
                       job.user = "u";
                       job.host = "localhost";
                       job.remoteFolder = "/r";
                       job.localFolder = dir;
                       job.jobName = "downloader";
                       const bool ok = reception::MontaBatchSftp(job).isEmpty();
                       platform::setInstallation({});
                       return ok;
                   }});
    all.push_back({"SFTP client log", "retorno.log", "part", {}, [](const QString& dir) {
                       return sftp::WriteLog(dir + "/retorno.log", {sftp::StatusLine(0)}).isEmpty();
                   }});
    // The installer writes the shipped databases and the setup file, each under its own tag.
    const auto install = [](const QString& dir) {
        core::InstallOptions o;
        o.appDir = dir;
        o.programsDir = QStringLiteral(QOR_BINARY_DIR);
        o.sourceDir = QStringLiteral(QOR_SOURCE_DIR);
        o.adminPassword = test::kAdminPassword;
        const bool ok = core::Install(o).error.isEmpty();
        // Runs after a failed install as well as a good one, so the second run in the same process
        // doesn't work with secrets held from the first.
        settings::resetInstallationSecrets();
        return ok;
    };
    // Both installer rows run the same full installation and differ only in the name that is taken
    // beforehand. Each shows that one blocked file is enough to make Install report an error.
    all.push_back({"installer", "VemlaIndex.DAT", "novo", {".VemlaIndex.DAT.new"}, install});
    all.push_back({"installer setup file", "DBConnect.ini", "part", {}, install});
    return all;
}

// A file that is missing or can't be opened gives an empty array. As kVictim isn't empty, a
// deleted victim fails the comparison just as a changed one does.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs one row of routines() per test, chosen by its index. The mask and the fixed suffix belong
// to the whole process, so TearDown puts both back even when an ASSERT has left the test body
// early.
class PlantedLinks : public test::UiTest, public ::testing::WithParamInterface<size_t> {
protected:
    void SetUp() override
    {
        test::UiTest::SetUp();
        // As every program we ship sets it at start.
        umask_ = ::umask(077);
    }
    void TearDown() override
    {
        ::umask(umask_);
        paths::testing::setFixedSuffix({});
        test::UiTest::TearDown();
    }
    mode_t umask_ = 022;
};

} // namespace

// Runs the routine twice over the same links: first with a predictable temporary name that is
// already taken, then with random ones. The second half also gives the first its meaning: a
// routine that failed for some unrelated reason, such as a bad input, would pass the first check
// but not the later success.
TEST_P(PlantedLinks, ChangeNothingOutsideTheFolder)
{
    const Routine r = routines().at(GetParam());
    QTemporaryDir base, outside;
    // One level below the temporary folder, so that the sources the routines place at dir + "/.."
    // still land inside base and are removed with it.
    const QString dir = base.filePath("pasta");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString victim = outside.filePath("alvo");
    test::writeFile(victim, kVictim);
    // For the first row this gives ".VemlaIndex.DAT.copia.AAAAAA". It must match the pattern the
    // program uses for its temporary files, or the link would block nothing.
    const QString tempName = QStringLiteral(".%1.%2.%3").arg(r.target, r.tag, kFixed);
    for (const QString& name : QStringList{r.target, tempName} + r.oldNames)
        ASSERT_TRUE(QFile::link(victim, QDir(dir).filePath(name))) << name.toStdString();

    // The name its temporary file will have is taken by a link: the routine stops.
    paths::testing::setFixedSuffix(kFixed);
    EXPECT_FALSE(r.run(dir));
    paths::testing::setFixedSuffix({});
    EXPECT_EQ(contents(victim), kVictim);
    // The routine's clean-up after the failure must not remove a name it didn't create itself.
    EXPECT_TRUE(QFileInfo(QDir(dir).filePath(tempName)).isSymLink());

    // With unpredictable names it runs, and its file replaces the link at the target.
    EXPECT_TRUE(r.run(dir));
    EXPECT_EQ(contents(victim), kVictim);
    const QFileInfo target(QDir(dir).filePath(r.target));
    // isFile follows links, so it would be true for the planted link as well; only together with
    // isSymLink does it show that the link was replaced.
    EXPECT_TRUE(target.isFile() && !target.isSymLink());
    // Qt's permission flags use one hex digit per class, so 0x0077 covers group and others. Mode
    // 0600 reads as 0x6600 and gives 0; mode 0640 reads as 0x6640 and leaves 0x0040, which fails.
    EXPECT_EQ(target.permissions() & 0x0077, 0) << "readable by others";
    for (const QString& name : r.oldNames)
        EXPECT_TRUE(QFileInfo(QDir(dir).filePath(name)).isSymLink()) << name.toStdString();
    // No temporary file of the routine is left behind.
    EXPECT_EQ(paths::TempFile::leftovers(dir, r.tag), QStringList{QDir(dir).filePath(tempName)});
}

INSTANTIATE_TEST_SUITE_P(Routines, PlantedLinks, ::testing::Range(size_t(0), routines().size()),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                             // Test names may hold only letters, digits and underscores, and must
                             // be unique: "SFTP job script" becomes "SFTP_job_script". Two rows
                             // whose names differ only in punctuation would clash.
                             std::string name = routines().at(p.param).name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// ---- routines that need an installation ---------------------------------------------------------

namespace {

// Shares the victims, the planting and the checks among tests that need a working installation.
// Besides a file outside there is a folder outside with one file in it, for the routine that
// builds a whole folder.
class PlantedLinksInInstallation : public test::ImportRunFixture {
protected:
    void SetUp() override
    {
        test::ImportRunFixture::SetUp();
        umask_ = ::umask(077);
        victim = outside.filePath("alvo");
        test::writeFile(victim, kVictim);
        victimFolder = outside.filePath("pasta");
        test::writeFile(victimFolder + "/dentro.txt", kVictim);
    }
    void TearDown() override
    {
        ::umask(umask_);
        paths::testing::setFixedSuffix({});
        test::ImportRunFixture::TearDown();
    }

    // Links to the file outside at each name in `dir`.
    void plant(const QString& dir, const QStringList& names)
    {
        // QFile::link doesn't overwrite, so planting a name that already exists fails. The ASSERT
        // then leaves only this helper; the calling test goes on with the failure recorded.
        for (const QString& name : names)
            ASSERT_TRUE(QFile::link(victim, QDir(dir).filePath(name))) << name.toStdString();
    }
    static QString tempName(const QString& target, const QString& tag)
    {
        return QStringLiteral(".%1.%2.%3").arg(target, tag, kFixed);
    }
    void expectOutsideUntouched()
    {
        EXPECT_EQ(contents(victim), kVictim);
        // Hidden entries are listed too, because the temporary names start with a dot and a file
        // written through the folder link would otherwise go unseen.
        EXPECT_EQ(QDir(victimFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"dentro.txt"});
        EXPECT_EQ(contents(victimFolder + "/dentro.txt"), kVictim);
    }
    static void expectOwnerOnlyFile(const QString& path)
    {
        const QFileInfo f(path);
        EXPECT_TRUE(f.isFile() && !f.isSymLink()) << path.toStdString();
        EXPECT_EQ(f.permissions() & 0x0077, 0) << "readable by others: " << path.toStdString();
    }

    QTemporaryDir outside;
    QString victim, victimFolder;
    mode_t umask_ = 022;
};

} // namespace

// The write must refuse a taken temporary name, and a later write must then complete. The checks
// come after each block, once the StatementWrite is destroyed, so they also cover what its
// destructor cleans up.
TEST_F(PlantedLinksInInstallation, PendingStatementDatabase)
{
    const QString name = QStringLiteral("Vemla900_20260105.DAT");
    const QString temp = QDir(importDir).filePath(tempName(name, import::kPendingTag));
    {
        // Planted once the write has recovered what earlier runs left.
        import::StatementWrite w;
        plant(importDir, {QFileInfo(temp).fileName()});
        paths::testing::setFixedSuffix(kFixed);
        EXPECT_ANY_THROW(w.create(name));
        paths::testing::setFixedSuffix({});
    }
    expectOutsideUntouched();
    EXPECT_TRUE(QFileInfo(temp).isSymLink());

    {
        import::StatementWrite w;
        w.create(name);
        w.begin();
        w.commit();
    }
    expectOutsideUntouched();
    expectOwnerOnlyFile(QDir(importDir).filePath(name));
    // The link may have gone with the recovery; nothing of the write stays.
    for (const QString& left : paths::TempFile::leftovers(importDir, import::kPendingTag))
        EXPECT_EQ(left, temp);
}

// Records the archive step in the index as a committed import would, then finishes it twice. The
// first attempt is blocked at the temporary name and must leave both the received file and the
// record; the second works from that same record and removes the received file once the copy is in
// place.
TEST_F(PlantedLinksInInstallation, ImportArchiveCopy)
{
    const QString target = QDir(importDir).filePath("GA___TQ.TXT");
    const QString temp = QDir(importDir).filePath(tempName("GA___TQ.TXT", import::kArchiveTag));
    plant(importDir, {"GA___TQ.TXT", QFileInfo(temp).fileName()});
    const QByteArray statement = "cartao 376612345678901";
    const QString source = test::writeFile(received("GA___TQ.TXT"), statement);
    // The work a committed import records, finished as right after its commit; what cannot be done
    // stays recorded for the next start.
    {
        import::PostImport work;
        work.archives.push_back({source, target});
        core::PendingWork steps(import::kPostImportRoutine);
        work.addSteps(steps, {});
        db::Database index = core::openIndex();
        index.begin();
        steps.record(index);
        index.commit();
    }
    const auto finish = [] { return import::FinishPendingImports(); };

    paths::testing::setFixedSuffix(kFixed);
    EXPECT_FALSE(finish().isEmpty());
    paths::testing::setFixedSuffix({});
    expectOutsideUntouched();
    EXPECT_TRUE(QFileInfo(temp).isSymLink());
    // Without its copy the received file stays.
    EXPECT_EQ(contents(source), statement);

    EXPECT_EQ(finish(), QStringList());
    expectOutsideUntouched();
    expectOwnerOnlyFile(target);
    EXPECT_EQ(contents(target), statement);
    EXPECT_FALSE(QFileInfo::exists(source));
    // Finishing pending work doesn't clear leftovers here, so the planted link is still the one
    // entry, unlike in the LW import below.
    EXPECT_EQ(paths::TempFile::leftovers(importDir, import::kArchiveTag), QStringList{temp});
}

TEST_F(PlantedLinksInInstallation, LwArchiveCopy)
{
    namespace s = test::lwfile;
    {
        db::Database index = core::openIndex();
        s::addCycle(index, 2024, 3, "5", "2024-04-10", "2024-03-20");
    }
    const QByteArray statement = s::file({s::header("123456789", "20240318"), s::layout1({}), s::layout2({})});
    const QString source = test::writeFile(received("LW_A.txt"), statement);
    const QDateTime momento(QDate(2026, 1, 5), QTime(10, 0, 0));
    // The archive name is derived from the moment, so both runs get the same momento and the links
    // sit at the name the import will choose. The check on archiveName below confirms it.
    const QString archive = import::NomeArquivoLW("LW_A.txt", momento, 1);
    const QString target = QDir(importDir).filePath(archive);
    const QString temp = QDir(importDir).filePath(tempName(archive, import::kArchiveTag));
    plant(importDir, {archive});

    // Planted once the run has recovered what earlier runs left, just before its copy.
    import::LwImportOptions o;
    bool planted = false;
    o.stage = [&](const char* stage) {
        // QByteArray compares the text; comparing the two const char pointers would only compare
        // addresses.
        if (QByteArray(stage) == "database-created") {
            plant(importDir, {QFileInfo(temp).fileName()});
            planted = true;
        }
    };
    paths::testing::setFixedSuffix(kFixed);
    EXPECT_FALSE(import::ImportaArquivoLW(source, momento, o).error.isEmpty());
    paths::testing::setFixedSuffix({});
    // Without this the refused import would prove nothing: it might have failed before reaching
    // the stage at which the link is planted.
    ASSERT_TRUE(planted);
    expectOutsideUntouched();
    EXPECT_TRUE(QFileInfo(temp).isSymLink());
    EXPECT_EQ(contents(source), statement);

    const import::LwFileResult r = import::ImportaArquivoLW(source, momento);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.archiveName, archive);
    expectOutsideUntouched();
    expectOwnerOnlyFile(target);
    EXPECT_EQ(contents(target), statement);
    EXPECT_FALSE(QFileInfo::exists(source));
    // The next run's recovery removed the link (never followed); nothing of the run stays.
    EXPECT_EQ(paths::TempFile::leftovers(importDir, import::kArchiveTag), QStringList());
}

// Here the fixed suffix stays on and the run is expected to succeed, because migration clears its
// own leftovers before it copies. The copy then reuses the very name the link had, and the rename
// over the target leaves no temporary name behind.
TEST_F(PlantedLinksInInstallation, MigrationCopies)
{
    QTemporaryDir old;
    const QString oldIndex = old.filePath("BD/VemlaIndex.DAT");
    const QString oldFolder = old.filePath("IMPORTADOS");
    QDir().mkpath(old.filePath("BD"));
    {
        db::Database d = db::Database::open(oldIndex, db::Key(), db::Mode::Create);
        d.execScript(QString::fromUtf8(test::readFile(QStringLiteral(QOR_SOURCE_DIR "/schema/index.sql"))));
        d.exec("INSERT INTO AIM_ArquivosImportados VALUES (1, '2019-01-02 00:00:00', 'ARQ001.TXT', NULL)");
    }
    const QByteArray bytes = "banco antigo";
    test::writeFile(oldFolder + "/Vemla001.DAT", bytes);
    const QString target = QDir(importDir).filePath("Vemla001.DAT");
    const QString temp = QDir(importDir).filePath(tempName("Vemla001.DAT", "migrando"));
    plant(importDir, {"Vemla001.DAT", QFileInfo(temp).fileName()});
    const auto migrate = [&] {
        masterdata::MigrationInput in;
        in.accessCode = settings::installationSecret(settings::kMigrationAccessCode);
        in.oldIndex = oldIndex;
        in.oldFolder = oldFolder;
        return masterdata::MigrateOldInstallation(in);
    };

    // A run first removes what killed runs left under its temporary names: the link goes, never
    // followed, and the name is then made exclusively.
    paths::testing::setFixedSuffix(kFixed);
    const masterdata::MigrationResult r = migrate();
    EXPECT_TRUE(r.ok()) << r.text.toStdString();
    expectOutsideUntouched();
    expectOwnerOnlyFile(target);
    EXPECT_EQ(contents(target), bytes);
    paths::testing::setFixedSuffix({});
    EXPECT_EQ(paths::TempFile::leftovers(importDir, "migrando"), QStringList());
}

TEST_F(PlantedLinksInInstallation, BackupFolder)
{
    const QDateTime at(QDate(2026, 1, 5), QTime(10, 0, 0));
    // The backup's name comes from the time, so the clock is held still to let BackupName(at) give
    // the name MakeBKP will use.
    test::FixedClock clock(at);
    QTemporaryDir store;
    core::openIndex().exec("UPDATE cfg_config SET cfg_bkp_storage_directory = ?", {store.path()});
    // The storage folder was changed directly in the database, so the configuration has to be read
    // again before MakeBKP can see it.
    core::config().reload().orThrow();
    const QString hidden = store.filePath(QStringLiteral(".%1.copiando.%2").arg(reception::BackupName(at), kFixed));
    // A link to a folder outside where the backup builds its copies.
    ASSERT_TRUE(QFile::link(victimFolder, hidden));

    // The link is taken for a leftover: unlinked, never followed; the backup builds a folder of its own.
    paths::testing::setFixedSuffix(kFixed);
    EXPECT_EQ(reception::MakeBKP(), reception::BackupEnd::Done);
    paths::testing::setFixedSuffix({});
    expectOutsideUntouched();
    // Holds whether the name is gone or now belongs to a real folder; only a surviving link fails.
    EXPECT_FALSE(QFileInfo(hidden).isSymLink());
    const QFileInfo made(store.filePath(reception::BackupName(at)));
    EXPECT_TRUE(made.isDir() && !made.isSymLink());
    EXPECT_EQ(made.permissions() & 0x0077, 0) << "readable by others";
    EXPECT_TRUE(QFileInfo(made.filePath() + "/VemlaIndex.dat").isFile());
}
