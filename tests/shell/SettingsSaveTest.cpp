/*
 * Saves and loads the system settings against a temporary installation and compares the result
 * with the cfg_config row read straight from the database. Saving writes the row and the
 * scheduler's autostart entry, and a failure in either must leave the other untouched. Loading
 * takes its values from the configuration the process holds, so a test that changes the table by
 * hand has to reload that configuration first. The cases cover the stored form of each column,
 * values kept or reset by a later save, and odd values in older rows.
 */
#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/SecretBox.h"
#include "shell/Autostart.h"
#include "shell/SystemSettings.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace qor;

namespace {

// The fixture is built anew for each test, so a row, a sealed password or an autostart entry left
// by one test is not seen by the next.
class SettingsSaveTest : public test::UiTest {
protected:
    test::TempInstall install;
    QTemporaryDir tmp;
    // Handed to each save in place of the real autostart folder. SetUp only composes the path, so
    // the first save has to create the folder.
    QString autostart;
    shell::SystemSettings values;

    void SetUp() override
    {
        test::UiTest::SetUp();
        autostart = tmp.filePath("autostart");
        test::writeFile(tmp.filePath("sftp/qor_sftp"), "#!/bin/sh\n");
        values.sftpFolder = tmp.filePath("sftp");
        values.download = "/saida";
        // The apostrophes here, in the password and in the backup folder would break a statement
        // that had values pasted into its text.
        values.redoDownload = "/de'novo";
        values.stuId = "empresa";
        values.stuPassword = "s3n'ha";
        values.importAuto = true;
        values.stu = {"weekly", 1, "08:30"};
        values.bkpFolder = "/srv/d'Ávila bkp";
        values.bkp = {"monthly", 28, "23:59"};
        values.receiveFolder = "/srv/in";
        values.importFolder = "/srv/imp";
        values.gateway = "sftp.example.com";
        values.gatewayPort = "22";
        values.exportAuto = false;
    }

    // Reads the table directly and not through the loader, so it shows what was stored even if the
    // configuration in memory differs. Gives an empty map when there is no row, and only the first
    // row when there are several.
    static QVariantMap row()
    {
        db::Database index = core::openIndex(db::Mode::ReadOnly);
        db::RecordSet rs = index.query("SELECT * FROM cfg_config");
        QVariantMap out;
        if (rs.count() == 0)
            return out;
        for (const QString& c : core::ConfigColumns())
            out[c] = rs.value(c);
        return out;
    }

    // Catches a save that adds a second row, which row() would not show.
    static int rows() { return core::openIndex(db::Mode::ReadOnly).scalar("SELECT COUNT(*) FROM cfg_config").toInt(); }

    // Stores a row that need not come from a save. Columns left out of the map are not set, which
    // is how the tests get null values.
    static void insertRow(const QVariantMap& values)
    {
        QStringList cols, marks;
        db::Params params;
        // Names, marks and parameters grow in the same pass, so the nth mark always belongs to the
        // nth column: two entries give (a,b) VALUES (?,?).
        for (auto it = values.begin(); it != values.end(); ++it) {
            cols << it.key();
            marks << "?";
            params << it.value();
        }
        core::openIndex().exec("INSERT INTO cfg_config (" + cols.join(',') + ") VALUES (" + marks.join(',') + ")",
                               params);
        // The loader works from the configuration in memory; without this it would not see the new
        // row.
        core::config().reload().orThrow();
    }
};

// Compares field by field so that a failure names the value. A field added to SystemSettings has
// to be added here as well, or the round trip will not notice its loss.
void expectSameSettings(const shell::SystemSettings& a, const shell::SystemSettings& b)
{
    EXPECT_EQ(a.sftpFolder, b.sftpFolder);
    EXPECT_EQ(a.download, b.download);
    EXPECT_EQ(a.redoDownload, b.redoDownload);
    EXPECT_EQ(a.stuId, b.stuId);
    EXPECT_EQ(a.stuPassword, b.stuPassword);
    EXPECT_EQ(a.importAuto, b.importAuto);
    for (auto [x, y] : {std::pair{a.stu, b.stu}, std::pair{a.bkp, b.bkp}}) {
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(x.period, y.period);
        EXPECT_EQ(x.time, y.time);
    }
    EXPECT_EQ(a.bkpFolder, b.bkpFolder);
    EXPECT_EQ(a.receiveFolder, b.receiveFolder);
    EXPECT_EQ(a.importFolder, b.importFolder);
    EXPECT_EQ(a.gateway, b.gateway);
    EXPECT_EQ(a.gatewayPort, b.gatewayPort);
    EXPECT_EQ(a.exportAuto, b.exportAuto);
    EXPECT_EQ(a.stuFileName, b.stuFileName);
    EXPECT_EQ(a.schedulerExe, b.schedulerExe);
}

} // namespace

TEST_F(SettingsSaveTest, FirstSaveCreatesTheRowAndTheAutostartEntry)
{
    EXPECT_FALSE(shell::LoadSystemSettings().found);
    values.stuId = "  empresa  "; // stored trimmed
    ASSERT_EQ(shell::SaveSystemSettings(values, autostart), "");

    const QVariantMap r = row();
    // Listed in the order of ConfigColumns(), so a new column needs its value at the same
    // position. Flags are stored as 1 and 0, host and port as one text joined by a colon, and an
    // unused pair as a lone ":".
    const QStringList expected = {"Vidariziz", "",
                                  "",          "empresa",
                                  "<sealed>",  "/saida",
                                  "/de'novo",  "",
                                  "weekly",    "1",
                                  "08:30",     "",
                                  "1",         "/srv/d'Ávila bkp",
                                  "monthly",   "28",
                                  "23:59",     values.sftpFolder,
                                  "",          "/srv/in",
                                  "/srv/imp",  "",
                                  "",          "sftp.example.com:22",
                                  "",          ":",
                                  ":",         ":",
                                  "",          "",
                                  "",          "",
                                  "",          "",
                                  "",          "0"};
    // Has to stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(core::ConfigColumns().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QString c = core::ConfigColumns()[i];
        // The sealed text cannot be written down in advance; it is checked below by decrypting it.
        if (c == "cfg_stu_pwd")
            continue;
        EXPECT_EQ(r[c].toString(), expected[i]) << c.toStdString();
    }
    // The password is sealed at rest.
    const QString sealed = r["cfg_stu_pwd"].toString();
    EXPECT_FALSE(sealed.contains("s3n"));
    QString clear;
    ASSERT_TRUE(core::DecryptSecret(sealed, &clear));
    EXPECT_EQ(clear, "s3n'ha");
    // The same password saved again keeps its sealed text; another one is sealed anew.
    ASSERT_EQ(shell::SaveSystemSettings(values, autostart), "");
    EXPECT_EQ(row()["cfg_stu_pwd"].toString(), sealed);
    values.stuPassword = "outra";
    ASSERT_EQ(shell::SaveSystemSettings(values, autostart), "");
    ASSERT_TRUE(core::DecryptSecret(row()["cfg_stu_pwd"].toString(), &clear));
    EXPECT_EQ(clear, "outra");

    EXPECT_EQ(test::readFile(autostart + "/qor_scheduler_corp.desktop"),
              shell::SchedulerAutostartEntry(install.app()).toUtf8());
    // Holds as long as the temporary installation's path has no character that would make the
    // entry quote it.
    EXPECT_TRUE(test::readFile(autostart + "/qor_scheduler_corp.desktop")
                    .contains(("Exec=" + install.app() + "/qor_scheduler_corp\n").toUtf8()));
}

TEST_F(SettingsSaveTest, EveryValueRoundTrips)
{
    // The second pass saves over the row of the first, so updating is covered as well as
    // inserting. Its backup has no schedule at all.
    for (auto [stu, bkp] :
         {std::pair<shell::ScheduleSetting, shell::ScheduleSetting>{{"daily", -1, "00:00"}, {"weekly", 7, "12:05"}},
          {{"monthly", 1, "23:59"}, {"", -1, ""}}}) {
        values.stu = stu;
        values.bkp = bkp;
        // Flipped on each pass, so both flags are saved once as true and once as false.
        values.importAuto = !values.importAuto;
        values.exportAuto = !values.exportAuto;
        ASSERT_EQ(shell::SaveSystemSettings(values, autostart), "");
        const shell::LoadedSettings back = shell::LoadSystemSettings();
        ASSERT_TRUE(back.found);
        EXPECT_EQ(back.error, "");
        expectSameSettings(back.values, values);
    }
    // The row now holds the second pass. Nothing chosen is stored as -1 and not left null, since a
    // null period under a weekly kind loads as the blank entry 0.
    EXPECT_EQ(row()["cfg_bkp_period"].toString(), "-1"); // no schedule
    EXPECT_EQ(row()["cfg_bkp_type"].toString(), "");
}

TEST_F(SettingsSaveTest, ResaveKeepsExportAndCarriedColumnsAndResetsUnusedOnes)
{
    // Three groups of columns: the export schedule, which the save has to keep by itself; the file
    // name and scheduler program, which travel through the loaded settings; and the address,
    // connection type and proxy, which a save clears.
    insertRow({{"cfg_project_nickname", "Vidariziz"},
               {"cfg_stu_ip", "10.0.0.1"},
               {"cfg_stu_internet_type", "MODEM"},
               {"cfg_stu_file_name", "arq.txt"},
               {"cfg_proxy", "proxy:8080"},
               {"cfg_scheduler_exe", "sched"},
               {"cfg_exp_storage_directory", "/exp"},
               {"cfg_exp_type", "weekly"},
               {"cfg_exp_period", "3"},
               {"cfg_exp_time", "07:15"}});
    const shell::LoadedSettings loaded = shell::LoadSystemSettings();
    ASSERT_TRUE(loaded.found);
    shell::SystemSettings v = values;
    // These two are carried by the caller: they are loaded with the settings and must be handed
    // back with them.
    v.stuFileName = loaded.values.stuFileName;
    v.schedulerExe = loaded.values.schedulerExe;
    EXPECT_EQ(v.stuFileName, "arq.txt");
    // The second save starts from the row written by the first, so a value that survives only one
    // save, or a row added by each, would show.
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_EQ(shell::SaveSystemSettings(v, autostart), "");

    EXPECT_EQ(rows(), 1);
    const QVariantMap r = row();
    EXPECT_EQ(r["cfg_exp_storage_directory"].toString(), "/exp");
    EXPECT_EQ(r["cfg_exp_type"].toString(), "weekly");
    EXPECT_EQ(r["cfg_exp_period"].toString(), "3");
    EXPECT_EQ(r["cfg_exp_time"].toString(), "07:15");
    EXPECT_EQ(r["cfg_stu_file_name"].toString(), "arq.txt");
    EXPECT_EQ(r["cfg_scheduler_exe"].toString(), "sched");
    // The unused columns lose their old content: the address becomes empty, and the proxy turns
    // from proxy:8080 into the empty pair ":".
    EXPECT_EQ(r["cfg_stu_ip"].toString(), "");
    EXPECT_EQ(r["cfg_stu_internet_type"].toString(), "");
    EXPECT_EQ(r["cfg_proxy"].toString(), ":");
}

TEST_F(SettingsSaveTest, FailedAutostartLeavesTheStoredRowIntact)
{
    ASSERT_EQ(shell::SaveSystemSettings(values, autostart), "");
    const QVariantMap before = row();
    // A file in place of the folder makes the autostart step fail while the database still works.
    test::writeFile(tmp.filePath("blocked"), "not a folder");
    shell::SystemSettings changed = values;
    // A single altered value is enough: had the failed save reached the table, the row would hold
    // /outra and differ from the copy taken before.
    changed.importFolder = "/outra";
    const QString error = shell::SaveSystemSettings(changed, tmp.filePath("blocked"));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(error.contains(" - ")) << error.toStdString();
    // Covers every column of ConfigColumns(), the sealed password included.
    EXPECT_EQ(row(), before);
    EXPECT_EQ(rows(), 1);
}

TEST_F(SettingsSaveTest, LoadReadsStoredOddities)
{
    insertRow({{"cfg_project_nickname", "Vidariziz"},
               {"cfg_gateway", "host.only"},
               {"cfg_stu_type", "weekly"}, // Null period: the blank entry
               {"cfg_bkp_type", "monthly"},
               {"cfg_bkp_period", "31"},   // a day the list lacks: nothing selected
               {"cfg_stu_pwd", "plain"}}); // stored before sealing
    shell::LoadedSettings l = shell::LoadSystemSettings();
    ASSERT_TRUE(l.found);
    // Without a colon the whole text is the host and the port stays empty.
    EXPECT_EQ(l.values.gateway, "host.only");
    EXPECT_EQ(l.values.gatewayPort, "");
    EXPECT_EQ(l.values.stu.kind, "weekly");
    EXPECT_EQ(l.values.stu.period, 0);
    // The monthly list ends at 28, so 31 has no entry to select, whereas the null period above
    // selects the blank one.
    EXPECT_EQ(l.values.bkp.period, -1);
    // Text that was never sealed is taken as it stands, so rows from before sealing keep working.
    EXPECT_EQ(l.values.stuPassword, "plain");
    EXPECT_FALSE(l.values.importAuto);

    // Daily differs from the known kind by its capital letter, so no kind is chosen and the period
    // 3 is dropped as well.
    core::openIndex().exec("UPDATE cfg_config SET cfg_stu_type = 'Daily', cfg_stu_period = '3', cfg_gateway = 'h:22:x',"
                           " cfg_stu_pwd = ?",
                           {core::EncryptSecret("x", QByteArray(32, 'k'))}); // sealed under another key
    // The update went past the configuration in memory, so it has to be read again before loading.
    core::config().reload().orThrow();
    l = shell::LoadSystemSettings();
    EXPECT_EQ(l.values.stu.kind, ""); // no option matches
    EXPECT_EQ(l.values.stu.period, -1);
    EXPECT_EQ(l.values.gateway, "h");
    // The text is cut at the first colon only: h:22:x gives the host h and the port 22:x.
    EXPECT_EQ(l.values.gatewayPort, "22:x");
    // A password that cannot be opened loads as empty, so the sealed text never appears as if it
    // were the password.
    EXPECT_EQ(l.values.stuPassword, "");
}

// The window shows the row the process works with; only a save needs the database.
TEST_F(SettingsSaveTest, UnreadableDatabaseIsReported)
{
    ASSERT_EQ(shell::SaveSystemSettings(values, autostart), "");
    // Removed so that its absence at the end proves that the failed save wrote no new entry.
    QFile::remove(autostart + "/qor_scheduler_corp.desktop");
    const QString saved = core::gstrAppPath();
    // Points the process at a folder that does not exist: the database is out of reach, while the
    // row already in memory can still be shown.
    platform::setInstallation(tmp.filePath("nowhere"));
    const shell::LoadedSettings l = shell::LoadSystemSettings();
    EXPECT_TRUE(l.found);
    EXPECT_EQ(l.error, "");
    EXPECT_FALSE(shell::SaveSystemSettings(values, autostart).isEmpty());
    EXPECT_FALSE(QFile::exists(autostart + "/qor_scheduler_corp.desktop"));
    // The installation path is shared by the whole process. Only EXPECT checks stand between the
    // switch and this line, so a failed one does not skip it.
    platform::setInstallation(saved);
}
