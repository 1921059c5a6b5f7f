#include "core/Databases.h"
#include "core/Installer.h"
#include "core/PasswordHash.h"
#include "core/SetupFolders.h"
#include "platform/report/Renderer.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

using namespace qor;

namespace {
InstallResult installAgain(const test::TempInstall& inst, const QString& adminPassword)
{
    InstallOptions o;
    o.appDir = inst.app();
    o.programsDir = QStringLiteral(QOR_BINARY_DIR);
    o.sourceDir = QStringLiteral(QOR_SOURCE_DIR);
    o.adminPassword = adminPassword;
    return Install(o);
}

QString shippedAdminHash(const test::TempInstall& inst)
{
    auto d = db::Database::open(inst.path("VemlaIndex.DAT"), indexKey(), db::Mode::ReadOnly);
    return d.scalar("SELECT UserPassword FROM VemlaUser WHERE UserID = '111'").toString();
}
} // namespace

TEST(Installer, MakesAKeyedInstallationWithItsAdministrator)
{
    test::TempInstall inst(false);
    EXPECT_EQ(settings::ReadIniValue(inst.path("DBConnect.ini"), "CORRENTE", "PathCorrente"), inst.app());
    EXPECT_EQ(QFileInfo(inst.path("qor_secrets.conf")).permissions() & 0x0077, 0);
    EXPECT_TRUE(QFileInfo(inst.path("Qor_Corp")).isExecutable());
    for (const char* f : {"VemlaIndex.DAT", "VemlaModelCorporate.DAT"})
        EXPECT_FALSE(db::hasPlainHeader(inst.path(f))) << f;
    EXPECT_TRUE(VerifyPassword(test::kAdminPassword, shippedAdminHash(inst)));
    // Passwords never stand in the clear beside the databases.
    EXPECT_FALSE(test::readFile(inst.path("VemlaIndex.DAT")).contains(test::kAdminPassword.toUtf8()));
}

TEST(Installer, UpdatingKeepsSecretsWorkingDataAndTheAdministrator)
{
    test::TempInstall inst(true);
    const QByteArray secrets = test::readFile(inst.path("qor_secrets.conf"));
    {
        auto d = openIndex();
        d.exec("INSERT INTO VemlaUser (UserID, UserName, UserPassword) VALUES ('ana', 'Ana', 'x')");
    }
    // No password given: the installed administrator stays, nothing is generated.
    InstallResult r = installAgain(inst, {});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.generatedAdminPassword.isEmpty());
    EXPECT_EQ(test::readFile(inst.path("qor_secrets.conf")), secrets);
    EXPECT_TRUE(VerifyPassword(test::kAdminPassword, shippedAdminHash(inst)));
    EXPECT_EQ(openIndex().scalar("SELECT count(*) FROM VemlaUser WHERE UserID = 'ana'").toInt(), 1);
}

TEST(Installer, GeneratesAnAdministratorPasswordOnlyWhenNoneExists)
{
    QTemporaryDir dir;
    InstallOptions o;
    o.appDir = dir.filePath("Qor_Corp");
    o.programsDir = QStringLiteral(QOR_BINARY_DIR);
    o.sourceDir = QStringLiteral(QOR_SOURCE_DIR);
    InstallResult r = Install(o);
    ASSERT_EQ(r.error, "");
    ASSERT_GE(r.generatedAdminPassword.size(), 12);
    settings::Secrets s = settings::Secrets::load(o.appDir);
    EXPECT_EQ(r.generatedMigrationCode, s.value(settings::kMigrationAccessCode));
    auto d = db::Database::open(QDir(o.appDir).filePath("VemlaIndex.DAT"),
                                db::Key::fromPassword(s.value(settings::kIndexPassword)), db::Mode::ReadOnly);
    EXPECT_TRUE(VerifyPassword(r.generatedAdminPassword,
                               d.scalar("SELECT UserPassword FROM VemlaUser WHERE UserID = '111'").toString()));
    d.close();
    QDir app(o.appDir);
    for (const QString& f : app.entryList(QDir::Files))
        QFile::setPermissions(app.filePath(f), QFile::ReadOwner | QFile::WriteOwner);
}

TEST(Installer, PlaceholderTemplatesAreTemplatesThatRender)
{
    test::TempInstall inst(false);
    for (const QString& name : reportFiles()) {
        if (name == kReportDatabase || QFileInfo::exists(QStringLiteral(QOR_SOURCE_DIR "/reports/templates/") + name))
            continue;
        report::Template t;
        EXPECT_EQ(report::LoadTemplate(inst.path(name), &t), "") << name.toStdString();
        const QString pdf = inst.app() + "/placeholder.pdf";
        EXPECT_EQ(report::RenderPdf(t, inst.path(kReportDatabase), {}, pdf), "") << name.toStdString();
        EXPECT_TRUE(QFileInfo(pdf).size() > 0) << name.toStdString();
    }
}

TEST(Installer, MakesTheMigrationAccessCodeOnceAndKeepsIt)
{
    test::TempInstall inst(false);
    const QString code = settings::Secrets::load(inst.app()).value(settings::kMigrationAccessCode);
    ASSERT_EQ(code.size(), 9);
    for (QChar c : code)
        EXPECT_TRUE(c >= 'a' && c <= 'z') << code.toStdString();
    // Never written beside the databases in the clear.
    EXPECT_FALSE(test::readFile(inst.path("VemlaIndex.DAT")).contains(code.toUtf8()));
    const InstallResult again = installAgain(inst, {});
    ASSERT_EQ(again.error, "");
    EXPECT_TRUE(again.generatedMigrationCode.isEmpty());
    EXPECT_EQ(settings::Secrets::load(inst.app()).value(settings::kMigrationAccessCode), code);
}
