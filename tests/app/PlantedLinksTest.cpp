// A link planted at any name a routine writes through (its temporary file, the old fixed names
// those files once had, the target itself) changes nothing outside the folder: the temporary file
// is made exclusively, so a link at its name stops the routine, and the final rename replaces a
// link at the target instead of writing through it.
#include "core/Globals.h"
#include "core/Installer.h"
#include "export/TextExportFile.h"
#include "platform/db/Database.h"
#include "platform/failure/Failure.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TempFile.h"
#include "platform/report/Renderer.h"
#include "platform/report/Template.h"
#include "platform/settings/Settings.h"
#include "platform/sftp/Client.h"
#include "platform/sheet/SheetWriter.h"
#include "reception/RoutineSupport.h"
#include "reception/SftpJob.h"
#include "shell/Autostart.h"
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

const QString kFixed = QStringLiteral("AAAAAA");
const QByteArray kVictim = "outside, untouched";

struct Routine {
    const char* name;
    QString target; // in the folder
    QString tag;    // of its temporary file
    QStringList oldNames;
    // Runs the routine on the folder; true when it reports success.
    std::function<bool(const QString& dir)> run;
};

QString pid()
{
    return QString::number(QCoreApplication::applicationPid());
}

// Throws or returns false on failure, as each routine reports it.
bool succeeds(const std::function<bool()>& f)
{
    try {
        return f();
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<Routine> routines()
{
    std::vector<Routine> all;
    all.push_back(
        {"database copy", "VemlaIndex.DAT", "copia", {".VemlaIndex.DAT." + pid() + "-0.part"}, [](const QString& dir) {
             return succeeds([&] {
                 db::Database src = db::Database::open(dir + "/../fonte.DAT", db::Key(), db::Mode::Create);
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
    all.push_back({"workbook", "Gastos.xlsx", "planilha-" + pid(), {}, [](const QString& dir) {
                       sheet::Writer w;
                       return w.open(dir + "/Gastos.xlsx").isEmpty() && w.text(1, 1, "376612345678901") &&
                              w.close().isEmpty();
                   }});
    all.push_back({"report PDF", "Relatorio.pdf", "gerando", {}, [](const QString& dir) {
                       const QString database = dir + "/../relatorios.db";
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
        settings::resetInstallationSecrets();
        return ok;
    };
    all.push_back({"installer", "VemlaIndex.DAT", "novo", {".VemlaIndex.DAT.new"}, install});
    all.push_back({"installer setup file", "DBConnect.ini", "part", {}, install});
    return all;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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

TEST_P(PlantedLinks, ChangeNothingOutsideTheFolder)
{
    const Routine r = routines().at(GetParam());
    QTemporaryDir base, outside;
    const QString dir = base.filePath("pasta");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString victim = outside.filePath("alvo");
    test::writeFile(victim, kVictim);
    const QString tempName = QStringLiteral(".%1.%2.%3").arg(r.target, r.tag, kFixed);
    for (const QString& name : QStringList{r.target, tempName} + r.oldNames)
        ASSERT_TRUE(QFile::link(victim, QDir(dir).filePath(name))) << name.toStdString();

    // The name its temporary file will have is taken by a link: the routine stops.
    paths::testing::setFixedSuffix(kFixed);
    EXPECT_FALSE(r.run(dir));
    paths::testing::setFixedSuffix({});
    EXPECT_EQ(contents(victim), kVictim);
    EXPECT_TRUE(QFileInfo(QDir(dir).filePath(tempName)).isSymLink());

    // With unpredictable names it runs, and its file replaces the link at the target.
    EXPECT_TRUE(r.run(dir));
    EXPECT_EQ(contents(victim), kVictim);
    const QFileInfo target(QDir(dir).filePath(r.target));
    EXPECT_TRUE(target.isFile() && !target.isSymLink());
    EXPECT_EQ(target.permissions() & 0x0077, 0) << "readable by others";
    for (const QString& name : r.oldNames)
        EXPECT_TRUE(QFileInfo(QDir(dir).filePath(name)).isSymLink()) << name.toStdString();
    // No temporary file of the routine is left behind.
    EXPECT_EQ(paths::TempFile::leftovers(dir, r.tag), QStringList{QDir(dir).filePath(tempName)});
}

INSTANTIATE_TEST_SUITE_P(Routines, PlantedLinks, ::testing::Range(size_t(0), routines().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = routines().at(info.param).name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });
