/*
 * Runs the settings validation against a set of valid entries that each case alters, and compares
 * the message and field name of the first check that fails. Further tests cover the typing of
 * times digit by digit, the period lists whose index doubles as the stored day, and the text,
 * folder and writing of the scheduler's autostart entry. The tests share no objects, but the
 * folder test changes the process environment and puts the saved values back at its end.
 */
#include "shell/Autostart.h"
#include "shell/SystemSettings.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>

using namespace qor;

namespace {

// Entries that pass every check, with a client folder that holds the client program.
struct ValidSettings {
    // Deleted together with its contents when the struct goes, so the struct has to outlive the
    // check that looks into sftpFolder.
    QTemporaryDir dir;
    shell::SystemSettings values;
    ValidSettings()
    {
        // Without this file every case would stop at the client folder check. Nothing else here
        // makes the sftp subfolder, so writeFile has to.
        test::writeFile(dir.filePath("sftp/qor_sftp"), "#!/bin/sh\n");
        values.sftpFolder = dir.filePath("sftp");
        values.download = "/out";
        values.redoDownload = "/again";
        values.stuId = "empresa";
        values.stuPassword = "s3nha";
        // A daily schedule needs no list entry, so period -1 is valid here.
        values.stu = {"daily", -1, "08:30"};
        values.bkpFolder = "/srv/bkp";
        // Both values sit on their upper limits: entry 7 is the last of the weekly list and 23:59
        // the last time of a day.
        values.bkp = {"weekly", 7, "23:59"};
        values.receiveFolder = "/srv/in";
        values.importFolder = "/srv/imp";
        values.gateway = "sftp.example.com";
        values.gatewayPort = "22";
    }
};

// Ends the messages for a malformed time only; the messages for an empty time come without it.
const QString kFormat = QStringLiteral("\n\nFormato: hh:mm");

} // namespace

// The order of the checks is part of what is tested: with everything empty the client folder is
// reported, and with both schedules' sections wrong the STU one is.
TEST(SettingsChecks, FirstFailingCheckGivesItsMessageAndFocus)
{
    // An empty message means the entries pass. An empty focus does not: the folder checks and the
    // missing schedule kind fail without naming a field.
    struct Case {
        const char* what;
        std::function<void(shell::SystemSettings&)> change;
        QString message;
        QString focus;
    };
    const QString stuTime = "[STU] Por favor, informe a hora que deseja agendar o STU (CORRETAMENTE)!" + kFormat;
    const QString bkpTime = "[Backup] Por favor, informe a hora que deseja agendar o Backup (CORRETAMENTE)!" + kFormat;
    const QString gateway = "[Outras informações] Por favor, informe o Gateway : Porta!";
    const QString stuPeriod = "[STU] Por favor, informe o período que deseja agendar o STU!";
    const QString bkpPeriod = "[Backup] Por favor, informe o período que deseja agendar o Backup!";
    const Case cases[] = {
        {"all valid", [](auto&) {}, "", ""},
        {"blanks around every text",
         [](auto& v) {
             // Times, ids and ports are judged without their outer blanks: " 08:30 " has seven
             // characters and still passes as 08:30.
             v.stu.time = " 08:30 ";
             v.stuId = " x ";
             v.gatewayPort = " 22 ";
         },
         "", ""},
        {"everything empty", [](auto& v) { v = shell::SystemSettings(); },
         "[WinSCP] Por favor, informe a pasta WinSCP!", ""},
        {"client folder blank", [](auto& v) { v.sftpFolder = "   "; }, "[WinSCP] Por favor, informe a pasta WinSCP!",
         ""},
        {"folder without the client", [](auto& v) { v.sftpFolder = QDir::tempPath(); },
         "[WinSCP] Por favor, informe a pasta WinSCP Válida que contenha o aplicativo qor_sftp!", ""},
        {"client folder missing", [](auto& v) { v.sftpFolder += "/nao-existe"; },
         "[WinSCP] Por favor, informe a pasta WinSCP Válida que contenha o aplicativo qor_sftp!", ""},
        {"download", [](auto& v) { v.download = " "; }, "[WinSCP] Por favor, informe Download da pasta!", ""},
        {"redo download", [](auto& v) { v.redoDownload.clear(); },
         "[WinSCP] Por favor, informe Refazer download da pasta!", ""},
        {"id", [](auto& v) { v.stuId = "  "; }, "[STU] Por favor, informe o ID!", "txt_stu_id"},
        {"password", [](auto& v) { v.stuPassword.clear(); }, "[STU] Por favor, informe a senha!", "txt_stu_password"},
        {"stu not started", [](auto& v) { v.stu = {}; }, "", ""},
        {"stu kind without time",
         [](auto& v) {
             // An empty time is told apart from a malformed one, so this message has no format
             // hint.
             v.stu = {"weekly", 2, ""};
         },
         "[STU] Por favor, informe a hora que deseja agendar o STU!", "txt_stu_hour"},
        {"stu started by the blank period only",
         [](auto& v) {
             // Period 0 is the blank list entry, and choosing it already counts as starting a
             // schedule, while the default-built setting of the case above passes. The time is
             // asked for before the kind.
             v.stu = {"", 0, ""};
         },
         "[STU] Por favor, informe a hora que deseja agendar o STU!", "txt_stu_hour"},
        {"stu four characters", [](auto& v) { v.stu.time = "08:3"; }, stuTime, "txt_stu_hour"},
        {"stu pasted 8:30", [](auto& v) { v.stu.time = "8:30"; }, stuTime, "txt_stu_hour"},
        {"stu pasted 12:7x", [](auto& v) { v.stu.time = "12:7x"; }, stuTime, "txt_stu_hour"},
        {"stu 24:00", [](auto& v) { v.stu.time = "24:00"; }, stuTime, "txt_stu_hour"},
        {"stu 12:60", [](auto& v) { v.stu.time = "12:60"; }, stuTime, "txt_stu_hour"},
        {"stu 00:00 passes", [](auto& v) { v.stu.time = "00:00"; }, "", ""},
        {"stu time without kind",
         [](auto& v) {
             // With a valid time in place the check moves on to the kind, which has no single
             // field to focus.
             v.stu = {"", -1, "10:00"};
         },
         "[STU] Por favor, informe se deseja agendar o STU como: (Diário/Semanal/Mensal)!", ""},
        {"stu monthly on the blank entry",
         [](auto& v) {
             // Entry 0 is the blank line at the top of the list, so it is no day even though
             // something is selected.
             v.stu = {"monthly", 0, "10:00"};
         },
         stuPeriod, "cbo_stu_period"},
        {"stu weekly with nothing chosen",
         [](auto& v) {
             v.stu = {"weekly", -1, "10:00"};
         },
         stuPeriod, "cbo_stu_period"},
        {"stu weekly day 8",
         [](auto& v) {
             // The weekly list ends at index 7, so 8 is refused although it would be a valid day
             // of a monthly schedule.
             v.stu = {"weekly", 8, "10:00"};
         },
         stuPeriod, "cbo_stu_period"},
        {"stu monthly day 28",
         [](auto& v) {
             // The highest monthly entry; together with the blank entry 0 above it marks both ends
             // of the range.
             v.stu = {"monthly", 28, "10:00"};
         },
         "", ""},
        {"backup folder", [](auto& v) { v.bkpFolder.clear(); }, "[Backup] Por favor, informe o diretório de Backup!",
         "txtBKPStorageDirectory"},
        {"backup kind without time", [](auto& v) { v.bkp.time.clear(); },
         "[Backup] Por favor, informe a hora que deseja agendar o Backup!", "txt_hour"},
        {"backup bad time", [](auto& v) { v.bkp.time = "2359"; }, bkpTime, "txt_hour"},
        {"backup time without kind",
         [](auto& v) {
             v.bkp = {"", -1, "01:00"};
         },
         "[Backup] Por favor, informe se deseja agendar o Backup como: (Diário/Semanal/Mensal)!", ""},
        {"backup monthly without day",
         [](auto& v) {
             v.bkp = {"monthly", -1, "01:00"};
         },
         bkpPeriod, "cbo_period"},
        {"backup daily ignores the list",
         [](auto& v) {
             // The same -1 that fails for monthly passes here, because the period is checked only
             // for kinds that have a list.
             v.bkp = {"daily", -1, "01:00"};
         },
         "", ""},
        {"stu fails before backup",
         [](auto& v) {
             // Two faults at once: the malformed STU time is reported and the empty backup folder
             // stays unmentioned.
             v.stu.time = "1";
             v.bkpFolder.clear();
         },
         stuTime, "txt_stu_hour"},
        {"received folder", [](auto& v) { v.receiveFolder = " "; },
         "[Vemla Vidariziz] Por favor, informe o diretório de recebimento!", "txtCorporateReceiveDirectory"},
        {"import folder", [](auto& v) { v.importFolder.clear(); },
         "[Vemla Vidariziz] Por favor, informe o diretório de importação!", "txtCorporateImportDirectory"},
        {"host", [](auto& v) { v.gateway.clear(); }, gateway, "txt_gateway"},
        {"port", [](auto& v) { v.gatewayPort.clear(); }, gateway, "txt_gateway"},
        {"pasted host with port", [](auto& v) { v.gateway = "h:22"; }, gateway, "txt_gateway"},
        {"pasted port with letters", [](auto& v) { v.gatewayPort = "22a"; }, gateway, "txt_gateway"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that one case's change cannot leak into the next.
        ValidSettings valid;
        c.change(valid.values);
        const shell::SettingsCheck r = CheckSettings(valid.values);
        EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_EQ(r.focus, c.focus) << c.what;
        // Ties passed() to the message, so a failure with an empty focus must still count as a
        // failure.
        EXPECT_EQ(r.passed(), c.message.isEmpty()) << c.what;
    }
}

TEST(SettingsChecks, TimeKeysFollowTheDigitTable)
{
    // Each row is the text so far, the key pressed and the verdict. The first digit goes up to 2,
    // and the second up to 3 after a 2 but up to 9 after a 1, so "2" + 4 (hour 24) is refused. The
    // tens of the minutes stop at 5, judged alike after "19" and "19:". A full "19:59" takes
    // nothing more, and a typed colon is refused.
    struct Case {
        const char* text;
        char key;
        bool accepted;
    } cases[] = {
        {"", '3', false},    {"", '2', true},       {"", '0', true},   {"2", '4', false},   {"2", '3', true},
        {"1", '9', true},    {"19", '6', false},    {"19", '5', true}, {"19:", '6', false}, {"19:", '5', true},
        {"19:5", '9', true}, {"19:59", '1', false}, {"", ':', false},  {"19", ':', false},  {"1", 'a', false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::TimeDigitAccepted(c.text, QChar(c.key)), c.accepted) << c.text << " + " << c.key;

    // The colon is due after exactly two digits: "1:" also has two characters but gets none.
    EXPECT_TRUE(shell::TimeNeedsColon("19"));
    EXPECT_FALSE(shell::TimeNeedsColon("19:"));
    EXPECT_FALSE(shell::TimeNeedsColon("1:"));
    EXPECT_FALSE(shell::TimeNeedsColon("1"));
}

TEST(SettingsChecks, PeriodLists)
{
    // The blank first entry makes the index equal to the day number: Domingo is 1 and Sábado is 7.
    // Saved periods are these indexes, so reordering the list would change the meaning of stored
    // schedules.
    const QStringList weekly = shell::PeriodEntries("weekly");
    // Stops the test here if the list is short, since the lines below index into it.
    ASSERT_EQ(weekly.size(), 8);
    EXPECT_EQ(weekly[0], "");
    EXPECT_EQ(weekly[1], "Domingo");
    EXPECT_EQ(weekly[3], "Terça-Feira");
    EXPECT_EQ(weekly[7], "Sábado");
    const QStringList monthly = shell::PeriodEntries("monthly");
    // One blank entry plus the days 01 to 28, the last day that every month has.
    ASSERT_EQ(monthly.size(), 29);
    EXPECT_EQ(monthly[1], "01");
    EXPECT_EQ(monthly[28], "28");
    EXPECT_TRUE(shell::PeriodEntries("daily").isEmpty());
    // Kinds are matched by exact case; an unknown one gives an empty list, just like daily.
    EXPECT_TRUE(shell::PeriodEntries("Weekly").isEmpty());
}

TEST(SettingsAutostart, EntryStartsTheSchedulerOfTheInstallation)
{
    // Compares the whole text, so the order of the keys and the final newline count too. A plain
    // path stands without quotes.
    EXPECT_EQ(shell::SchedulerAutostartEntry("/opt/Qor_Corp"), "[Desktop Entry]\n"
                                                               "Type=Application\n"
                                                               "Name=qor_scheduler_corp\n"
                                                               "Exec=/opt/Qor_Corp/qor_scheduler_corp\n"
                                                               "Terminal=false\n");
    // A folder the launcher would split or expand is quoted and escaped.
    EXPECT_TRUE(
        shell::SchedulerAutostartEntry("/opt/Qor Corp").contains("\nExec=\"/opt/Qor Corp/qor_scheduler_corp\"\n"));
    // In the file this reads a\\$b%%c. The entry's own string rules halve the backslashes, the
    // quoting rules then turn \$ into a plain dollar sign, and %% stands for one percent sign.
    EXPECT_TRUE(
        shell::SchedulerAutostartEntry("/opt/a$b%c").contains("\nExec=\"/opt/a\\\\$b%%c/qor_scheduler_corp\"\n"));
}

TEST(SettingsAutostart, MachineFolderWhenWritableElseTheUsers)
{
    QTemporaryDir dir;
    // The environment belongs to the whole process. The checks below use EXPECT, which carries on
    // after a failure, so the restoring lines are still reached.
    const QByteArray oldDirs = qgetenv("XDG_CONFIG_DIRS"), oldHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_DIRS", (dir.filePath("xdg") + ":/etc/xdg").toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath("home").toUtf8());
    // The user's folder is returned although nothing here has created it; making it is left to the
    // write.
    EXPECT_EQ(shell::SchedulerAutostartFolder(), dir.filePath("home/autostart")); // no machine folder there
    // The only change between the two calls: once the machine folder exists and can be written, it
    // wins over the user's.
    QDir().mkpath(dir.filePath("xdg/autostart"));
    EXPECT_EQ(shell::SchedulerAutostartFolder(), dir.filePath("xdg/autostart"));
    qputenv("XDG_CONFIG_DIRS", oldDirs);
    qputenv("XDG_CONFIG_HOME", oldHome);
}

TEST(SettingsAutostart, WritesOrReportsTheFailure)
{
    QTemporaryDir dir;
    // Neither new nor autostart exists yet, so the write has to create both levels.
    const QString folder = dir.filePath("new/autostart");
    int number = -1;
    EXPECT_EQ(shell::WriteSchedulerAutostart(folder, "/opt/q", &number), "");
    EXPECT_EQ(test::readFile(folder + "/qor_scheduler_corp.desktop"),
              shell::SchedulerAutostartEntry("/opt/q").toUtf8());
    // The error number may be left out by callers that need only the text.
    EXPECT_EQ(shell::WriteSchedulerAutostart(folder, "/opt/r"), ""); // replaces the older entry
    EXPECT_EQ(test::readFile(folder + "/qor_scheduler_corp.desktop"),
              shell::SchedulerAutostartEntry("/opt/r").toUtf8());

    // A plain file where the folder should be makes the write fail whatever rights the test runs
    // with, which a read-only folder would not do for root.
    test::writeFile(dir.filePath("blocked"), "a file, not a folder");
    const QString error = shell::WriteSchedulerAutostart(dir.filePath("blocked"), "/opt/q", &number);
    EXPECT_FALSE(error.isEmpty());
    // The number started at -1, so a positive value must have been set by one of the calls.
    EXPECT_GT(number, 0);
}
