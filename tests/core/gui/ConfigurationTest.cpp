#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/Program.h"
#include "core/RunChecks.h"
#include "core/SecretBox.h"
#include "core/Startup.h"
#include "core/TransferFile.h"
#include "platform/ui/Ui.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QSignalSpy>

using namespace qor;

namespace {

class ConfigurationTest : public test::UiTest {
protected:
    void SetUp() override
    {
        test::UiTest::SetUp();
        inst_ = std::make_unique<test::TempInstall>(true);
        core::config().set({});
    }
    void TearDown() override
    {
        inst_.reset();
        core::ReleaseInstanceLock();
        test::UiTest::TearDown();
    }

    // A whole configuration row: every text column "<column>-<tag>", both switches on.
    static void insertRow(db::Database& d, const QString& tag, const QString& nickname = core::kProjectNickname)
    {
        QStringList marks;
        db::Params values;
        for (const QString& c : core::ConfigColumns()) {
            marks << "?";
            values << (c == "cfg_project_nickname" ? QVariant(nickname)
                       : core::IsConfigSwitch(c)   ? QVariant(1)
                                                   : QVariant(c + "-" + tag));
        }
        d.exec("INSERT INTO cfg_config (" + core::ConfigColumns().join(",") + ") VALUES (" + marks.join(",") + ")",
               values);
    }

    db::Database transfer() { return db::Database::open(core::transferFilePath(), core::transferKey()); }

    std::unique_ptr<test::TempInstall> inst_;
};

QStringList fileRows(db::Database& d)
{
    QStringList out;
    auto rs = d.query("SELECT * FROM cff_config_files ORDER BY cff_id");
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out << rs.text("cff_project_nickname") + "|" + rs.text("cff_stu_remote_file") + "|" +
                   rs.text("cff_stu_file_name");
    return out;
}

} // namespace

TEST_F(ConfigurationTest, ReadingRefreshesTheFourValues)
{
    // No row: the values stay as they were.
    test::setImportDirectory("/antes");
    core::config().reload().orThrow();
    EXPECT_EQ(core::config().importDirectory(), "/antes");

    {
        auto d = core::openIndex();
        d.exec("INSERT INTO cfg_config (cfg_project_nickname, cfg_corporate_received_directory,"
               " cfg_corporate_import_directory, cfg_bkp_storage_directory, cfg_export_auto)"
               " VALUES ('Outro', '/x', '/x', '/x', 1)");
        d.exec("INSERT INTO cfg_config (cfg_project_nickname, cfg_corporate_received_directory,"
               " cfg_corporate_import_directory, cfg_bkp_storage_directory, cfg_export_auto)"
               " VALUES ('Vidariziz', ' /receb ', NULL, '/bkp', NULL)");
    }
    core::config().reload().orThrow();
    EXPECT_EQ(core::config().receivedDirectory(), " /receb "); // taken as stored
    EXPECT_EQ(core::config().importDirectory(), "");           // Null gives the empty text
    EXPECT_EQ(core::config().bkpDirectory(), "/bkp");
    EXPECT_FALSE(core::config().exportaAuto()); // Null gives false

    // A later change reaches the process only at the next call.
    core::openIndex().exec("UPDATE cfg_config SET cfg_corporate_import_directory = '/novo', cfg_export_auto = 1"
                           " WHERE cfg_project_nickname = 'Vidariziz'");
    EXPECT_EQ(core::config().importDirectory(), "");
    core::config().reload().orThrow();
    EXPECT_EQ(core::config().importDirectory(), "/novo");
    EXPECT_TRUE(core::config().exportaAuto());

    // A missing table reaches the caller.
    core::openIndex().exec("DROP TABLE cfg_config");
    EXPECT_THROW(core::config().reload().orThrow(), db::Error);
    EXPECT_EQ(core::config().importDirectory(), "/novo");
}

// One failure policy: the value always comes back, a failure with it and never thrown, holding
// what was read before.
TEST_F(ConfigurationTest, ReadConfigHandsTheFailureBackWithTheValuesReadBefore)
{
    test::setImportDirectory("/antes");
    core::ConfigRead c = core::config().reload();
    EXPECT_FALSE(c.failure);
    EXPECT_EQ(c.importDirectory, "/antes"); // no row

    core::openIndex().exec("INSERT INTO cfg_config (cfg_project_nickname, cfg_corporate_received_directory,"
                           " cfg_corporate_import_directory, cfg_bkp_storage_directory, cfg_export_auto)"
                           " VALUES ('Vidariziz', '/receb', '/imp', '/bkp', 1)");
    c = core::config().reload();
    EXPECT_FALSE(c.failure);
    EXPECT_EQ(QStringList({c.receivedDirectory, c.importDirectory, c.bkpDirectory}),
              QStringList({"/receb", "/imp", "/bkp"}));
    EXPECT_TRUE(c.exportaAuto);
    EXPECT_EQ(&c.orThrow(), &c);

    core::openIndex().exec("DROP TABLE cfg_config");
    c = core::config().reload();
    ASSERT_TRUE(c.failure);
    EXPECT_EQ(c.importDirectory, "/imp");
    EXPECT_TRUE(c.exportaAuto);
    EXPECT_THROW(c.orThrow(), db::Error);
}

// Every column as stored, through the one object; a writer hands its row over on its own
// connection.
TEST_F(ConfigurationTest, TheWholeRowAsStoredAndAWritersChangeHeardOnce)
{
    {
        auto d = core::openIndex();
        insertRow(d, "um");
        insertRow(d, "dois"); // a second row of the nickname: counted, not read
        d.exec("UPDATE cfg_config SET cfg_proxy = NULL");
    }
    QSignalSpy changed(&core::config(), &core::Config::changed);
    core::config().reload().orThrow();
    const core::ConfigRow& row = core::config().row();
    ASSERT_TRUE(row.exists());
    EXPECT_EQ(row.count(), 2);
    EXPECT_EQ(row.text("CFG_STU_ID"), "cfg_stu_id-um"); // case-blind
    EXPECT_TRUE(row.isNull("cfg_proxy"));
    EXPECT_TRUE(row.boolean("cfg_stu_import_auto"));
    EXPECT_THROW(row.value("cfg_nenhuma"), db::Error);
    EXPECT_EQ(changed.count(), 1);

    auto d = core::openIndex();
    d.exec("UPDATE cfg_config SET cfg_exp_time = '07:00'");
    core::config().written(d);
    core::config().written(d); // nothing new: not heard again
    EXPECT_EQ(core::config().row().text("cfg_exp_time"), "07:00");
    EXPECT_EQ(changed.count(), 2);

    // Without a row nothing is configured, and the four values read before stay.
    d.exec("DELETE FROM cfg_config");
    core::config().written(d);
    EXPECT_FALSE(core::config().row().exists());
    EXPECT_EQ(core::config().importDirectory(), "cfg_corporate_import_directory-um");
    EXPECT_EQ(changed.count(), 3);
}

// A scheduled routine is a process of its own: the row it works with is the one read at its start.
TEST_F(ConfigurationTest, EachRoutineReadsTheRowAtItsStart)
{
    {
        auto d = core::openIndex();
        insertRow(d, "rotina");
    }
    for (const char* word : {"STU", "BKP", "EXP"}) {
        core::config().set({});
        core::ReleaseInstanceLock();
        core::resetProgramEnd();
        QString seen;
        core::StartupHooks hooks;
        hooks.runUnattended = [&](const QString&) {
            seen = core::config().row().text("cfg_stu_id") + "|" + core::config().bkpDirectory();
            return core::StartupOutcome{false, 0};
        };
        core::Main(inst_->app(), word, hooks);
        EXPECT_EQ(seen, "cfg_stu_id-rotina|cfg_bkp_storage_directory-rotina") << word;
    }
}

TEST_F(ConfigurationTest, RunChecksWarnAboutTheNewestUnfinishedRun)
{
    {
        auto d = core::openIndex();
        // Reception: newest row started, never ended.
        d.exec("INSERT INTO stu_stu (stu_project_nickname, stu_start, stu_end) VALUES"
               " ('Vidariziz', '2024-01-01 10:00:00', '2024-01-01 10:05:00'),"
               " ('Vidariziz', '2024-01-02 10:00:00', NULL)");
        // Backup: an older unfinished row, the newest finished.
        d.exec("INSERT INTO bkp_bkp (bkp_project_nickname, bkp_start, bkp_end) VALUES"
               " ('Vidariziz', NULL, NULL), ('Vidariziz', '2024-01-02 03:00:00', '2024-01-02 03:10:00')");
        // Export: newest row inserted by the scheduler, empty start text.
        d.exec("INSERT INTO exp_exp (exp_project_nickname, exp_start, exp_end) VALUES ('Vidariziz', '', '')");
    }
    core::VerificaRotinaSTU();
    core::VerificaRotinaBKP();
    core::VerificaRotinaEXP();
    auto shown = ui::testing::shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].title, "ALERTA IMPORTANTE!");
    EXPECT_EQ(shown[0].style, ui::Information);
    EXPECT_EQ(shown[0].text,
              "A rotina automática de recepção de arquivos não executou corretamente [STU]\r\nExecute manualmente.");
    EXPECT_EQ(shown[1].text, "A rotina automática de [Export] não executou corretamente \r\nExecute manualmente.");

    // The checks only read: the same warnings come back until a newer run finishes.
    ui::testing::clear();
    core::openIndex().exec(
        "INSERT INTO stu_stu (stu_start, stu_end) VALUES ('2024-01-03 10:00:00', '2024-01-03 10:01:00')");
    core::VerificaRotinaSTU();
    core::VerificaRotinaEXP();
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_TRUE(ui::testing::shown()[0].text.startsWith("A rotina automática de [Export]"));
}

TEST_F(ConfigurationTest, InteractiveStartWarnsInOrderAndAppliesTheTransferFileOnce)
{
    {
        auto d = core::openIndex();
        for (const char* t : {"stu_stu", "bkp_bkp", "exp_exp"})
            d.exec(QString("INSERT INTO %1 DEFAULT VALUES").arg(t));
    }
    {
        auto t = transfer();
        insertRow(t, "novo");
        t.exec("INSERT INTO cff_config_files (cff_project_nickname, cff_stu_remote_file, cff_stu_file_name)"
               " VALUES ('Vidariziz', 'remoto', 'local')");
    }
    core::Main(inst_->app(), "");
    QStringList firstLines;
    for (const auto& s : ui::testing::shown())
        if (s.title == "ALERTA IMPORTANTE!")
            firstLines << s.text.section("\r\n", 0, 0);
    EXPECT_EQ(firstLines, (QStringList{"A rotina automática de recepção de arquivos não executou corretamente [STU]",
                                       "A rotina automática de [BACKUP] não executou corretamente",
                                       "A rotina automática de [Export] não executou corretamente "}));
    auto d = core::openIndex();
    EXPECT_EQ(d.scalar("SELECT cfg_stu_id FROM cfg_config").toString(), "cfg_stu_id-novo");
    // The process starts with the row the transfer file made.
    EXPECT_EQ(core::config().importDirectory(), "cfg_corporate_import_directory-novo");
    auto t = transfer();
    EXPECT_EQ(t.scalar("SELECT count(*) FROM cfg_config").toInt(), 0);
    EXPECT_EQ(t.scalar("SELECT count(*) FROM cff_config_files").toInt(), 0);
}

TEST_F(ConfigurationTest, TransferFileIntoAFreshIndex)
{
    {
        auto t = transfer();
        insertRow(t, "t", "OutroApelido"); // the nickname is not tested; the row becomes ours
        t.exec("UPDATE cfg_config SET cfg_stu_import_auto = NULL, cfg_stu_pwd = 'segredo', cfg_proxy = NULL");
        t.exec("INSERT INTO cff_config_files (cff_id, cff_project_nickname, cff_stu_remote_file, cff_stu_file_name)"
               " VALUES (40, 'Vidariziz', 'r1', 'f1'), (41, 'Outro', 'rx', 'fx'), (42, 'Vidariziz', 'r2', NULL)");
    }
    {
        auto d = core::openIndex();
        d.exec("INSERT INTO cff_config_files (cff_project_nickname, cff_stu_remote_file, cff_stu_file_name)"
               " VALUES ('Vidariziz', 'antigo', 'antigo')");
    }
    core::SincronizaConfig();

    auto d = core::openIndex();
    auto rs = d.query("SELECT * FROM cfg_config");
    ASSERT_EQ(rs.count(), 1);
    EXPECT_EQ(rs.text("cfg_project_nickname"), core::kProjectNickname);
    EXPECT_EQ(rs.text("cfg_gateway"), "cfg_gateway-t");
    EXPECT_EQ(rs.text("cfg_default_connection"), "cfg_default_connection-t"); // the 31st column
    EXPECT_TRUE(rs.isNull("cfg_exp_type"));                                   // export columns keep the defaults
    EXPECT_TRUE(rs.isNull("cfg_exp_storage_directory"));
    EXPECT_FALSE(rs.boolean("cfg_export_auto"));
    EXPECT_EQ(rs.value("cfg_stu_import_auto").toInt(), 0); // Null inserts false
    EXPECT_EQ(rs.text("cfg_proxy"), "");                   // Null inserts the empty text
    // The password arrives sealed.
    const QString stored = rs.text("cfg_stu_pwd");
    EXPECT_TRUE(core::IsSealedSecret(stored));
    QString clear;
    ASSERT_TRUE(core::DecryptSecret(stored, &clear));
    EXPECT_EQ(clear, "segredo");
    // Remote files replaced by the Vidariziz rows, new keys, in order.
    EXPECT_EQ(fileRows(d), (QStringList{"Vidariziz|r1|f1", "Vidariziz|r2|"}));
    EXPECT_NE(d.scalar("SELECT min(cff_id) FROM cff_config_files").toInt(), 40);

    auto t = transfer();
    EXPECT_EQ(t.scalar("SELECT count(*) FROM cfg_config").toInt(), 0);
    EXPECT_EQ(t.scalar("SELECT count(*) FROM cff_config_files").toInt(), 0);

    // A second start right after changes nothing.
    const QString before = d.scalar("SELECT group_concat(cfg_gateway || cfg_stu_pwd) FROM cfg_config").toString();
    core::SincronizaConfig();
    EXPECT_EQ(d.scalar("SELECT group_concat(cfg_gateway || cfg_stu_pwd) FROM cfg_config").toString(), before);
    EXPECT_EQ(fileRows(d).size(), 2);
}

TEST_F(ConfigurationTest, TransferFileOverAnExistingRow)
{
    const QString sealed = core::EncryptSecret("antiga");
    {
        auto d = core::openIndex();
        insertRow(d, "idx");
        insertRow(d, "outro", "Outro");
        d.exec("UPDATE cfg_config SET cfg_proxy = '', cfg_user_proxy = NULL, cfg_stu_pwd = ?, cfg_export_auto = 1",
               {sealed});
        d.exec("INSERT INTO cff_config_files (cff_project_nickname, cff_stu_remote_file) VALUES ('Vidariziz', 'fica')");
    }
    {
        auto t = transfer();
        insertRow(t, "idx", "Estranho");
        t.exec("UPDATE cfg_config SET cfg_gateway = 'novo.host:22', cfg_proxy = 'p:1', cfg_user_proxy = 'u:1',"
               " cfg_stu_time = NULL, cfg_stu_pwd = 'antiga', cfg_export_auto = 0");
        // Remote files of another nickname only: the index list stays.
        t.exec("INSERT INTO cff_config_files (cff_project_nickname, cff_stu_remote_file) VALUES ('Outro', 'x')");
    }
    core::SincronizaConfig();

    auto d = core::openIndex();
    auto rs = d.query("SELECT * FROM cfg_config WHERE cfg_project_nickname = 'Vidariziz'");
    ASSERT_EQ(rs.count(), 1);
    EXPECT_EQ(rs.text("cfg_gateway"), "novo.host:22");      // differing value overwritten
    EXPECT_EQ(rs.text("cfg_proxy"), "");                    // empty in the index: stays empty
    EXPECT_TRUE(rs.isNull("cfg_user_proxy"));               // Null in the index: stays
    EXPECT_EQ(rs.text("cfg_stu_time"), "cfg_stu_time-idx"); // Null in the transfer row: kept
    EXPECT_EQ(rs.text("cfg_stu_pwd"), sealed);              // same password: left alone
    EXPECT_FALSE(rs.boolean("cfg_export_auto"));            // switch set as a Boolean
    EXPECT_EQ(d.scalar("SELECT count(*) FROM cfg_config WHERE cfg_project_nickname = 'Vidariziz'").toInt(), 1);
    // Only the configuration row changes.
    EXPECT_EQ(d.scalar("SELECT cfg_gateway FROM cfg_config WHERE cfg_project_nickname = 'Outro'").toString(),
              "cfg_gateway-outro");
    EXPECT_EQ(fileRows(d), (QStringList{"Vidariziz|fica|"}));

    // A different clear password replaces the stored one, sealed.
    {
        auto t = transfer();
        insertRow(t, "idx");
        t.exec("UPDATE cfg_config SET cfg_stu_pwd = 'nova'");
    }
    core::SincronizaConfig();
    QString clear;
    ASSERT_TRUE(core::DecryptSecret(
        d.scalar("SELECT cfg_stu_pwd FROM cfg_config WHERE cfg_project_nickname = 'Vidariziz'").toString(), &clear));
    EXPECT_EQ(clear, "nova");
}

TEST_F(ConfigurationTest, FailuresLeaveBothFilesAsTheyWere)
{
    {
        auto t = transfer();
        insertRow(t, "t");
    }
    // Wrong key: nothing applied, the transfer file keeps its row.
    EXPECT_THROW(core::ApplyTransferFile(core::indexDbPath(), core::indexKey(), core::transferFilePath(),
                                         db::Key::fromPassword("errada")),
                 db::Error);
    EXPECT_EQ(core::openIndex().scalar("SELECT count(*) FROM cfg_config").toInt(), 0);
    EXPECT_EQ(transfer().scalar("SELECT count(*) FROM cfg_config").toInt(), 1);

    // A transfer row that lacks a field of the index row: the index is rolled back.
    {
        auto d = core::openIndex();
        insertRow(d, "idx");
        d.exec("ALTER TABLE cfg_config ADD COLUMN cfg_extra TEXT");
        d.exec("UPDATE cfg_config SET cfg_extra = 'x'");
        auto t = transfer();
        t.exec("UPDATE cfg_config SET cfg_gateway = 'mudou'");
        t.exec("INSERT INTO cff_config_files (cff_project_nickname, cff_stu_remote_file) VALUES ('Vidariziz', 'r')");
    }
    EXPECT_THROW(core::SincronizaConfig(), db::Error);
    EXPECT_EQ(core::openIndex().scalar("SELECT cfg_gateway FROM cfg_config").toString(), "cfg_gateway-idx");
    EXPECT_EQ(core::openIndex().scalar("SELECT count(*) FROM cff_config_files").toInt(), 0);
    EXPECT_EQ(transfer().scalar("SELECT count(*) FROM cfg_config").toInt(), 1);

    // At start-up such a failure ends the program with its number and description.
    core::Main(inst_->app(), "");
    ASSERT_TRUE(core::programEnded().has_value());
    bool reported = false;
    for (const auto& s : ui::testing::shown())
        reported = reported || s.text.startsWith("Erro em tempo de execução '3265':\r\n\r\n");
    EXPECT_TRUE(reported);

    // A missing transfer file is a failure too.
    QFile::remove(core::transferFilePath());
    EXPECT_THROW(core::SincronizaConfig(), db::Error);
}

TEST(SecretBox, SealsAndOpensOnlyUnderItsKey)
{
    const QByteArray key(32, 'k'), other(32, 'o');
    const QString sealed = core::EncryptSecret("pa'ss word ção", key);
    EXPECT_TRUE(core::IsSealedSecret(sealed));
    EXPECT_NE(core::EncryptSecret("pa'ss word ção", key), sealed); // a fresh nonce each time
    QString clear, error;
    ASSERT_TRUE(core::DecryptSecret(sealed, key, &clear));
    EXPECT_EQ(clear, "pa'ss word ção");
    EXPECT_FALSE(core::DecryptSecret(sealed, other, &clear, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(core::DecryptSecret("em claro", key, &clear));
    EXPECT_FALSE(core::IsSealedSecret("sb1:curto"));
    EXPECT_TRUE(core::DecryptSecret("", key, &clear));
    EXPECT_EQ(clear, "");
    EXPECT_EQ(core::EncryptSecret("x", QByteArray(5, 'k'), &error), ""); // a key of the wrong size
}
