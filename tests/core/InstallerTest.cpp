/*
 * Installs into temporary folders and checks what ends up on disk: keyed databases, file modes,
 * secrets, the administrator's password hash and report templates that render. The update tests
 * install a second time over the same folder through installAgain and compare the state before and
 * after. An empty error string means the install succeeded, so it is asserted before the checks
 * that depend on it.
 */
#include "core/Installer.h"
#include "core/Databases.h"
#include "core/PasswordHash.h"
#include "core/SetupFolders.h"
#include "platform/report/Renderer.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <sys/inotify.h>
#include <unistd.h>

using namespace qor;

namespace {
// Takes the folder and the programs from the same places on each call, so the password is the one
// thing a test varies. A default QString, written {} by the callers, stands for no password given.
core::InstallResult installAgain(const test::TempInstall& inst, const QString& adminPassword)
{
    core::InstallOptions o;
    o.appDir = inst.app();
    o.programsDir = QStringLiteral(QOR_BINARY_DIR);
    o.sourceDir = QStringLiteral(QOR_SOURCE_DIR);
    o.adminPassword = adminPassword;
    return core::Install(o);
}

// Opens the file again on each call, so the hash comes from the database now under that name and
// not from a connection made before an update replaced it.
QString shippedAdminHash(const test::TempInstall& inst)
{
    auto d = db::Database::open(inst.path("VemlaIndex.DAT"), core::indexKey(), db::Mode::ReadOnly);
    return d.scalar("SELECT UserPassword FROM VemlaUser WHERE UserID = '111'").toString();
}
} // namespace

TEST(Installer, MakesAKeyedInstallationWithItsAdministrator)
{
    test::TempInstall inst(false);
    EXPECT_EQ(settings::ReadIniValue(inst.path("DBConnect.ini"), "CORRENTE", "PathCorrente"), inst.app());
    // Qt keeps permissions as one hex digit per class, with group and others in the two lowest.
    // Owner read and write gives 0x6600, and masking that with 0x0077 leaves 0; group read would
    // leave 0x0040.
    EXPECT_EQ(QFileInfo(inst.path("qor_secrets.conf")).permissions() & 0x0077, 0);
    EXPECT_TRUE(QFileInfo(inst.path("Qor_Corp")).isExecutable());
    for (const char* f : {"VemlaIndex.DAT", "VemlaModelCorporate.DAT"})
        EXPECT_FALSE(db::hasPlainHeader(inst.path(f))) << f;
    EXPECT_TRUE(core::VerifyPassword(test::kAdminPassword, shippedAdminHash(inst)));
    // Passwords never stand in the clear beside the databases.
    EXPECT_FALSE(test::readFile(inst.path("VemlaIndex.DAT")).contains(test::kAdminPassword.toUtf8()));
}

TEST(Installer, UpdatingKeepsSecretsWorkingDataAndTheAdministrator)
{
    test::TempInstall inst(true);
    const QByteArray secrets = test::readFile(inst.path("qor_secrets.conf"));
    {
        // The connection lives in a block of its own, so it is gone before the second install
        // starts.
        auto d = core::openIndex();
        d.exec("INSERT INTO VemlaUser (UserID, UserName, UserPassword) VALUES ('ana', 'Ana', 'x')");
    }
    // No password given: the installed administrator stays, nothing is generated.
    core::InstallResult r = installAgain(inst, {});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.generatedAdminPassword.isEmpty());
    EXPECT_EQ(test::readFile(inst.path("qor_secrets.conf")), secrets);
    EXPECT_TRUE(core::VerifyPassword(test::kAdminPassword, shippedAdminHash(inst)));
    EXPECT_EQ(core::openIndex().scalar("SELECT count(*) FROM VemlaUser WHERE UserID = 'ana'").toInt(), 1);
}

TEST(Installer, GeneratesAnAdministratorPasswordOnlyWhenNoneExists)
{
    QTemporaryDir dir;
    core::InstallOptions o;
    // This subfolder does not exist yet, so the installer finds neither secrets nor an
    // administrator and has to generate both.
    o.appDir = dir.filePath("Qor_Corp");
    o.programsDir = QStringLiteral(QOR_BINARY_DIR);
    o.sourceDir = QStringLiteral(QOR_SOURCE_DIR);
    core::InstallResult r = Install(o);
    ASSERT_EQ(r.error, "");
    ASSERT_GE(r.generatedAdminPassword.size(), 12);
    settings::Secrets s = settings::Secrets::load(o.appDir);
    EXPECT_EQ(r.generatedMigrationCode, s.value(settings::kMigrationAccessCode));
    // The key is built from the secrets just loaded from this folder, since core::indexKey() takes
    // no folder and this test sets no current installation itself.
    auto d = db::Database::open(QDir(o.appDir).filePath("VemlaIndex.DAT"),
                                db::Key::fromPassword(s.value(settings::kIndexPassword)), db::Mode::ReadOnly);
    EXPECT_TRUE(core::VerifyPassword(r.generatedAdminPassword,
                                     d.scalar("SELECT UserPassword FROM VemlaUser WHERE UserID = '111'").toString()));
    // The connection ends before the modes change. The files then get owner write back, which the
    // shipped databases lack, before the temporary folder is removed at the end of the test.
    d.close();
    QDir app(o.appDir);
    for (const QString& f : app.entryList(QDir::Files))
        QFile::setPermissions(app.filePath(f), QFile::ReadOwner | QFile::WriteOwner);
}

TEST(Installer, PlaceholderTemplatesAreTemplatesThatRender)
{
    test::TempInstall inst(false);
    for (const QString& name : core::reportFiles()) {
        // Names with a real template in the source tree are skipped, and so is the database, which
        // is not a template. What remains are the placeholders.
        if (name == core::kReportDatabase ||
            QFileInfo::exists(QStringLiteral(QOR_SOURCE_DIR "/reports/templates/") + name))
            continue;
        report::Template t;
        EXPECT_EQ(report::LoadTemplate(inst.path(name), &t), "") << name.toStdString();
        const QString pdf = inst.app() + "/placeholder.pdf";
        EXPECT_EQ(report::RenderPdf(t, inst.path(core::kReportDatabase), {}, pdf), "") << name.toStdString();
        EXPECT_TRUE(QFileInfo(pdf).size() > 0) << name.toStdString();
    }
}

TEST(Installer, MakesTheMigrationAccessCodeOnceAndKeepsIt)
{
    test::TempInstall inst(false);
    const QString code = settings::Secrets::load(inst.app()).value(settings::kMigrationAccessCode);
    // Has to stop the test here: with an empty code the loop below would check no characters and
    // pass.
    ASSERT_EQ(code.size(), 9);
    for (QChar c : code)
        EXPECT_TRUE(c >= 'a' && c <= 'z') << code.toStdString();
    // Never written beside the databases in the clear.
    EXPECT_FALSE(test::readFile(inst.path("VemlaIndex.DAT")).contains(code.toUtf8()));
    const core::InstallResult again = installAgain(inst, {});
    ASSERT_EQ(again.error, "");
    EXPECT_TRUE(again.generatedMigrationCode.isEmpty());
    EXPECT_EQ(settings::Secrets::load(inst.app()).value(settings::kMigrationAccessCode), code);
}

TEST(Installer, ShippedDatabasesAreReplacedByOneRenameAndNeverWrittenInPlace)
{
    test::TempInstall inst(false);
    // Set up after the first install, so that just the update's events are queued. Without
    // IN_NONBLOCK the read loop below would hang once the queue is empty; with it, read returns -1
    // and the loop ends.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The watch is on the folder, not on the files: a rename puts another inode under the name,
    // and a watch on the old file would not see the new one arrive.
    ASSERT_GE(inotify_add_watch(fd, QFile::encodeName(inst.app()).constData(),
                                IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM),
              0);
    ASSERT_EQ(installAgain(inst, QStringLiteral("outra-senha-adm")).error, "");

    // What happened to each shipped database's own name, in order.
    QMap<QString, QStringList> events;
    alignas(inotify_event) char buffer[64 * 1024];
    // One read can return several events packed one after another, hence the inner loop.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            const QString name = e->len ? QString::fromUtf8(e->name) : QString();
            // The first matching bit wins. Events that carry no name give an empty string, which
            // matches neither database below.
            const char* what = e->mask & IN_CREATE     ? "criado"
                               : e->mask & IN_DELETE   ? "apagado"
                               : e->mask & IN_MODIFY   ? "gravado"
                               : e->mask & IN_MOVED_TO ? "renomeado para"
                                                       : "renomeado de";
            // Matching by prefix also collects side files such as a journal, each under its own
            // full name, so they do not mix with the events of the database itself.
            for (const QString db : {"VemlaIndex.DAT", "VemlaModelCorporate.DAT"})
                if (name.startsWith(db))
                    events[name] << QString::fromLatin1(what);
            // Records vary in length: len counts the name with its padding. For VemlaIndex.DAT the
            // 14 characters and the closing zero are padded to 16, so the step is 16 + 16 = 32
            // bytes.
            p += sizeof(inotify_event) + e->len;
        }
    }
    ::close(fd);
    // The whole history must be this single event. A write in place would add "gravado", and a
    // second replacement would repeat the text after a comma.
    EXPECT_EQ(events.value("VemlaIndex.DAT").join(", ").toStdString(), "renomeado para");
    EXPECT_EQ(events.value("VemlaModelCorporate.DAT").join(", ").toStdString(), "renomeado para");
    EXPECT_FALSE(events.contains("VemlaIndex.DAT-journal"));
    EXPECT_TRUE(core::VerifyPassword("outra-senha-adm", shippedAdminHash(inst)));
    EXPECT_EQ(QFileInfo(inst.path("VemlaIndex.DAT")).permissions() & QFileDevice::WriteOwner, 0);
    EXPECT_TRUE(QDir(inst.app()).entryList(QStringList{"*.new"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Installer, TheReportDatabaseIsOwnerOnly)
{
    test::TempInstall inst(true);
    const auto groupOrOthers = QFileDevice::Permissions::fromInt(0x0077);
    // Its copy for the report window keeps the mode.
    for (const char* tail : {"RelatoriosVemla_Corporate.mdb", "RELATORIOS/RelatoriosVemla_Corporate.mdb"}) {
        const QFileInfo f(inst.path(tail));
        // Needed before the mode checks, because a missing file reports no permissions and would
        // pass the group and others test.
        ASSERT_TRUE(f.exists()) << tail;
        EXPECT_EQ(f.permissions() & groupOrOthers, 0) << tail;
        EXPECT_TRUE(f.permissions() & QFileDevice::ReadOwner) << tail;
    }
    // An installation made before gets it at its next update.
    ASSERT_TRUE(QFile::setPermissions(inst.path("RelatoriosVemla_Corporate.mdb"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    ASSERT_EQ(installAgain(inst, {}).error, "");
    EXPECT_EQ(QFileInfo(inst.path("RelatoriosVemla_Corporate.mdb")).permissions() & groupOrOthers, 0);
}
