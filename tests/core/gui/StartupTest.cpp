/*
 * Runs the program start against throwaway installations: the folder check, the making of folders
 * and working databases, the refresh of report templates, the schema upgrade, and the choice
 * between interactive start and unattended routine. core::Main gets a folder, a command word and,
 * in some cases, hooks that record their order in place of real steps. Upgrade cases prepare a
 * shipped and a working database, run the upgrade, then reopen the working one to inspect it. The
 * instance lock, the ended state and the user id outlive a call to Main, so hooked runs put back
 * what they depend on before starting again.
 */
#include "core/Startup.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/ListQueries.h"
#include "core/Program.h"
#include "core/SchemaUpgrade.h"
#include "core/SetupFolders.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Ui.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <algorithm>

using namespace qor;

namespace {
class StartupTest : public test::UiTest {
protected:
    void TearDown() override
    {
        // A start can leave the lock held after Main returns. Letting it go here keeps the next
        // test from inheriting it.
        core::ReleaseInstanceLock();
        test::UiTest::TearDown();
    }
};

// Gives a file a chosen modification time. The file must be open for that, and ReadWrite opens it
// without truncating, so the contents stay. Call it after writing, because a write sets the time
// anew.
void setModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.setFileTime(when, QFileDevice::FileModificationTime);
}
} // namespace

TEST(InstallationCheck, FolderRules)
{
    // The accepted rows show three ways in: equal apart from case, the setting found inside the
    // upper-cased program folder, or MyWorkSpace in the program path. For the second, "/APPS/CARD"
    // occurs in "/APPS/CARD/BIN", while "/Apps/Card" does not. The last way does not help a
    // relative setting, as the QOR_CORP row under MyWorkSpace shows.
    struct Case {
        const char* setting;
        const char* programDir;
        bool accepted;
    } cases[] = {
        {"/opt/qor", "/opt/QOR", true},          // equal apart from case
        {"/APPS/CARD", "/apps/card/bin", true},  // setting occurs in the upper-cased program folder
        {"/Apps/Card", "/apps/card/bin", false}, // that search is exact
        {"/elsewhere", "/home/x/MyWorkSpace/qor", true},
        {"/elsewhere", "/opt/qor", false},
        {"", "/opt/qor", false},                             // an empty setting would root every path at "/"
        {"QOR_CORP", "/opt/QOR_CORP", false},                // relative: the folder started from would hold BD
        {"QOR_CORP", "/home/x/MyWorkSpace/QOR_CORP", false}, // whatever the program folder
        {"False", "/opt/qor", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::InstallationAccepted(c.setting, c.programDir), c.accepted)
            << c.setting << " in " << c.programDir;
}

TEST_F(StartupTest, WrongFolderIsRefusedBeforeTheCommandLine)
{
    // With false the working folders are not made yet, so whatever appears in them was created by
    // the code under test.
    test::TempInstall inst(false);
    QTemporaryDir other;
    // The same message for no word and for BKP shows that the folder is checked before the word is
    // looked at; otherwise BKP would bring up its own routine.
    for (const char* word : {"", "BKP"}) {
        ui::testing::clear();
        auto out = core::Main(other.path(), word); // no setup file beside the program
        EXPECT_FALSE(out.keepRunning);
        ASSERT_EQ(ui::testing::shown().size(), 1);
        EXPECT_EQ(ui::testing::shown()[0].text,
                  "Sistema instalado incorretamente. Favor reinstalar no diretório recomendado .");
        EXPECT_EQ(ui::testing::shown()[0].style, ui::Critical);
    }
    // A refused start must not have begun to prepare folders.
    EXPECT_FALSE(QFileInfo::exists(inst.path("BD")));
}

TEST_F(StartupTest, FreshFolderIsPreparedAndUpgraded)
{
    test::TempInstall inst(false);
    // Without hooks nobody logs in, so the program ends, but preparation comes earlier and its
    // results can be checked below.
    auto out = core::Main(inst.app(), "");
    EXPECT_TRUE(core::programEnded().has_value()); // the login was not completed
    EXPECT_FALSE(out.keepRunning);
    for (const char* f : {"BD", "CICLOS", "IMPORTADOS", "EXPORTADOS", "Envio", "Recebimento", "BKP", "RELATORIOS"})
        EXPECT_TRUE(QFileInfo(inst.path(f)).isDir()) << f;
    for (const QString& r : core::reportFiles())
        EXPECT_TRUE(QFileInfo::exists(inst.path("RELATORIOS/" + r))) << r.toStdString();
    EXPECT_TRUE(QFileInfo::exists(inst.path("BD/VemlaIndex.DAT")));
    EXPECT_FALSE(QFileInfo(inst.path("VemlaIndex.DAT")).permissions() & QFileDevice::WriteOwner); // read-only again
    // A plain SQLite file begins with a readable header. Its absence shows that the working copies
    // are stored encrypted.
    EXPECT_FALSE(db::hasPlainHeader(inst.path("BD/VemlaIndex.DAT")));
    EXPECT_FALSE(db::hasPlainHeader(inst.path("BD/VemlaModelCorporate.DAT")));
    // Other messages are allowed here; just the error title would mean that preparation failed.
    for (const auto& s : ui::testing::shown())
        EXPECT_NE(s.title, "Erro !!!") << s.text.toStdString();
}

TEST_F(StartupTest, TemplatesRefreshByModificationTime)
{
    test::TempInstall inst(true);
    const QString shipped = inst.path("SumarioGastos.rpt");
    const QString working = inst.path("RELATORIOS/SumarioGastos.rpt");
    // The copy takes over the time of the shipped file. That equality is what later marks it as up
    // to date, so a copy stamped with the current time would be replaced again at the next start.
    EXPECT_EQ(QFileInfo(working).lastModified(), QFileInfo(shipped).lastModified());

    test::writeFile(working, "alterado");
    // The text differs but the times agree, and the edited file survives: the decision rests on
    // the time, not on the contents.
    setModified(working, QFileInfo(shipped).lastModified()); // same time: left alone
    EXPECT_EQ(core::CopiaModeloRelatorio("SumarioGastos.rpt"), "");
    EXPECT_EQ(test::readFile(working), "alterado");

    // One hour ahead of the shipped file. Any difference in time leads to a copy, not just an
    // older working file, so a local edit saved normally is overwritten.
    setModified(working, QFileInfo(shipped).lastModified().addSecs(3600)); // newer: replaced too
    EXPECT_EQ(core::CopiaModeloRelatorio("SumarioGastos.rpt"), "");
    EXPECT_EQ(test::readFile(working), test::readFile(shipped));
    EXPECT_EQ(QFileInfo(working).lastModified(), QFileInfo(shipped).lastModified());
}

TEST_F(StartupTest, MissingShippedReportStopsWithTheMessage)
{
    test::TempInstall inst(false);
    // Removed before preparation, so copying this report must fail while others beside it can
    // still be copied.
    QFile::remove(inst.path("PortadoresCartao.rpt"));
    EXPECT_FALSE(core::PreparaPastas());
    ASSERT_FALSE(ui::testing::shown().isEmpty());
    const auto& m = ui::testing::shown().last();
    EXPECT_EQ(m.title, "Erro !!!");
    // The text opens with the cause, which may vary, so just the fixed ending is compared.
    EXPECT_TRUE(m.text.endsWith("\r\rErro ao montar estrutura de diretórios.\rEntre em contato com o seu revendedor."));
    // A failure part of the way through does not undo the copies already made.
    EXPECT_TRUE(QFileInfo::exists(inst.path("RELATORIOS/DespesasDetalhadas3_Salto.rpt"))); // earlier ones done
}

TEST_F(StartupTest, DeletedWorkingIndexIsCopiedAgainAndModelKept)
{
    test::TempInstall inst(true);
    {
        auto m = core::openModel();
        // A table that exists in the working model alone. If preparation copied the shipped model
        // over it, the table would be gone. The block closes the database before the files are
        // touched.
        m.exec("CREATE TABLE marca (x)");
    }
    QFile::remove(inst.path("BD/VemlaIndex.DAT"));
    ASSERT_TRUE(core::PreparaPastas());
    EXPECT_TRUE(QFileInfo::exists(inst.path("BD/VemlaIndex.DAT")));
    EXPECT_TRUE(core::openModel().hasTable("marca"));
}

TEST_F(StartupTest, UnattendedWordsAreExactAndRefusedBesideAnotherInstance)
{
    test::TempInstall inst(true);
    // Holds the lock file in the program folder, as a running instance would, so Main cannot take
    // it. The name must match the one Main uses, or the starts below would go ahead.
    QLockFile other(QDir(inst.app()).filePath("Qor_Corp.lock"));
    ASSERT_TRUE(other.tryLock(0));
    struct Case {
        const char* word;
        const char* title; // empty: interactive start, which ends silently
    } cases[] = {
        {"STU", "STU - Rotina Automática de (Transmissão/Recepção)"},
        {"BKP", "Rotina Automática de (Backup)"},
        {"EXP", "Rotina Automática de (Exportação)"},
        {"bkp", ""},
        {"BKP X", ""},
        {"", ""},
    };
    // The three exact words are refused with their own title and the same text. "bkp" differs in
    // case and "BKP X" has more after the word, so both count as an interactive start, which ends
    // without a message.
    for (const auto& c : cases) {
        ui::testing::clear();
        // The ended state lasts beyond a run; without this reset the check below would pass on the
        // result of the previous word.
        core::resetProgramEnd();
        auto out = core::Main(inst.app(), c.word);
        EXPECT_FALSE(out.keepRunning) << c.word;
        EXPECT_TRUE(core::programEnded().has_value()) << c.word;
        if (*c.title) {
            ASSERT_EQ(ui::testing::shown().size(), 1) << c.word;
            EXPECT_EQ(ui::testing::shown()[0].title, c.title);
            EXPECT_EQ(ui::testing::shown()[0].text, "Impossível completar a operação.\r\nMotivo: Sistema em uso.");
        } else {
            EXPECT_TRUE(ui::testing::shown().isEmpty()) << c.word;
        }
    }
}

TEST_F(StartupTest, UpgradeAddsTablesAndFieldsKeepingData)
{
    test::TempInstall inst(true);
    // An older working database: a table lacks a column, another table is missing entirely.
    const QString shipped = inst.path("upgrade-shipped.DAT");
    const QString working = inst.path("upgrade-working.DAT");
    const db::Key key = core::modelKey();
    {
        auto s = db::Database::open(shipped, key, db::Mode::Create);
        s.execScript("CREATE TABLE Pessoa (Id INTEGER PRIMARY KEY AUTOINCREMENT, Nome TEXT NOT NULL DEFAULT '',"
                     " Email TEXT DEFAULT 'x@y', Idade INTEGER);"
                     "CREATE TABLE Nova (Codigo INTEGER, Texto TEXT);"
                     "CREATE INDEX ix_nova ON Nova(Codigo);");
        // Makes the property rows that the two updates below change. Run later, the updates would
        // find no rows to match.
        core::FillFieldProperties(s);
        s.exec("UPDATE qor_field_props SET validation_rule = ?, validation_text = ? WHERE field_name = 'Idade'",
               {QStringLiteral("Idade >= 0"), QStringLiteral("Idade inválida")});
        // SQLite has no function of this name, so the engine refuses the rule when the upgrade
        // tries it on the working table.
        s.exec("UPDATE qor_field_props SET validation_rule = ? WHERE field_name = 'Email'",
               {QStringLiteral("no_such_function(Email)")});
    }
    {
        auto w = db::Database::open(working, key, db::Mode::Create);
        // The table name and two columns differ from the shipped ones in case alone, and Extra is
        // unknown to the shipped database. The upgrade must match without regard to case and leave
        // Extra in place.
        w.execScript("CREATE TABLE PESSOA (id INTEGER PRIMARY KEY, NOME TEXT, Extra TEXT);"
                     "INSERT INTO PESSOA VALUES (7, 'Ana', 'fica');");
    }
    EXPECT_EQ(core::UpgradeSchema(shipped, working, key), "");
    EXPECT_EQ(core::UpgradeSchema(shipped, working, key), ""); // a second run changes nothing more

    auto w = db::Database::open(working, key, db::Mode::ReadOnly);
    QStringList names;
    for (const auto& f : w.fields("PESSOA"))
        names << f.name;
    // Columns already there keep their place; the missing ones follow at the end in shipped order,
    // Email before Idade.
    EXPECT_EQ(names, (QStringList{"id", "NOME", "Extra", "Email", "Idade"})); // case kept, nothing removed
    auto rs = w.query("SELECT * FROM PESSOA");
    ASSERT_EQ(rs.count(), 1);
    EXPECT_EQ(rs.text("NOME"), "Ana");
    EXPECT_EQ(rs.text("Extra"), "fica");
    EXPECT_EQ(rs.text("Email"), "x@y"); // shipped default
    EXPECT_TRUE(w.hasTable("Nova"));
    EXPECT_EQ(w.scalar("SELECT count(*) FROM Nova").toInt(), 0);
    // A table that was missing entirely arrives with its index but without rows.
    EXPECT_EQ(w.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'ix_nova'").toInt(), 1);
    // Properties: the accepted rule is carried over, the one the engine refuses is skipped.
    EXPECT_EQ(w.scalar("SELECT validation_rule FROM qor_field_props WHERE table_name='PESSOA' AND field_name='Idade'")
                  .toString(),
              "Idade >= 0");
    // Passes when there is no row or when the rule is null, and fails if a rule was stored. Both
    // outcomes mean that the refused rule was skipped.
    EXPECT_FALSE(w.scalar("SELECT validation_rule FROM qor_field_props WHERE field_name='Email'").isValid() &&
                 !w.scalar("SELECT validation_rule FROM qor_field_props WHERE field_name='Email'").isNull());
    // The working NOME was created without NOT NULL, so this 1 stems from the shipped Nome, which
    // has it.
    EXPECT_EQ(w.scalar("SELECT required FROM qor_field_props WHERE field_name='NOME'").toInt(), 1);
}

TEST_F(StartupTest, UpgradeAddsTheShippedIndexesAnExistingTableLacks)
{
    test::TempInstall inst(true);
    const QString shipped = inst.path("upgrade-shipped.DAT");
    const QString working = inst.path("upgrade-working.DAT");
    const db::Key key = core::modelKey();
    {
        auto s = db::Database::open(shipped, key, db::Mode::Create);
        // Three cases in one table: a name the working database already uses in another case, an
        // index on expressions, and a unique index that the existing rows break.
        s.execScript("CREATE TABLE Resumo (Conta TEXT, Nome TEXT);"
                     "CREATE INDEX Resumo_Conta ON Resumo (Conta);"
                     "CREATE INDEX Resumo_Aparado ON Resumo (trim(Conta) COLLATE NOCASE, trim(Nome) COLLATE NOCASE);"
                     "CREATE UNIQUE INDEX Resumo_Unico ON Resumo (Nome);");
    }
    {
        auto w = db::Database::open(working, key, db::Mode::Create);
        // An index of the same name kept as it is; rows that the unique index refuses.
        w.execScript("CREATE TABLE Resumo (Conta TEXT, Nome TEXT);"
                     "CREATE INDEX RESUMO_CONTA ON Resumo (Nome);"
                     "INSERT INTO Resumo VALUES ('1', 'A'), ('2', 'A');");
    }
    // An index that cannot be built over the existing rows is passed over; it is not reported as
    // an error and does not stop the upgrade.
    EXPECT_EQ(core::UpgradeSchema(shipped, working, key), "");
    EXPECT_EQ(core::UpgradeSchema(shipped, working, key), "");
    auto w = db::Database::open(working, key, db::Mode::ReadOnly);
    // RESUMO_CONTA, kept with its own column, and the new Resumo_Aparado. Resumo_Unico is not
    // there because 'A' occurs twice in Nome.
    EXPECT_EQ(w.query("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Resumo'").count(), 2);
    EXPECT_EQ(w.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'Resumo_Aparado'").toInt(), 1);
    EXPECT_EQ(w.scalar("SELECT count(*) FROM Resumo").toInt(), 2);
}

TEST_F(StartupTest, UpgradeFailureShowsItsMessageAndChangesNothing)
{
    test::TempInstall inst(true);
    const QString working = inst.path("BD/VemlaIndex.DAT");
    // A release whose last new table cannot be made: its index takes a name the working database
    // already gives another index. Every table before it is upgraded first.
    const QString shipped = inst.path("upgrade-shipped.DAT");
    ASSERT_TRUE(QFile::copy(inst.path("VemlaIndex.DAT"), shipped));
    // QFile::copy carries over the permissions, and the shipped file is read-only, so the copy
    // must be made writable before it is changed.
    paths::setReadOnly(shipped, false);
    {
        auto s = db::Database::open(shipped, core::indexKey());
        s.execScript("CREATE TABLE Primeira (Codigo INTEGER); CREATE TABLE Segunda (Codigo INTEGER);"
                     "CREATE INDEX ix_conflito ON Segunda (Codigo);");
        core::FillFieldProperties(s);
        // Marks the shipped properties, so that even a partial transfer of them would show in the
        // working database.
        s.exec("UPDATE qor_field_props SET validation_text = 'novo texto'");
    }
    // Index names are unique within an SQLite database whatever table they belong to, so
    // ix_conflito on Segunda must now fail.
    core::openIndex().exec("CREATE INDEX ix_conflito ON VemlaUser (UserName)");
    // Read after the index was added, so the comparison covers what the upgrade does and not this
    // preparation.
    const QByteArray before = test::readFile(working);

    // Where UpgradeSchema returns its error as text, this function shows it to the user, so the
    // checks read the message.
    core::VerificaEstruturaBanco(shipped, working, core::indexKey());
    ASSERT_EQ(ui::testing::shown().size(), 1);
    const auto& m = ui::testing::shown()[0];
    EXPECT_EQ(m.title, "Erro !!!");
    EXPECT_EQ(m.style, ui::Critical);
    EXPECT_TRUE(m.text.contains("ix_conflito")) << m.text.toStdString();
    EXPECT_TRUE(m.text.endsWith("\r\rErro na função VerificaEstruturaBanco.\rEntre em contato com o seu revendedor."));
    EXPECT_TRUE(test::readFile(working) == before);
    auto w = core::openIndex(db::Mode::ReadOnly);
    // Primeira can be made without trouble before the conflict comes up. Its absence shows that
    // the upgrade is kept whole or not at all.
    EXPECT_FALSE(w.hasTable("Primeira"));
    EXPECT_EQ(w.scalar("SELECT count(*) FROM qor_field_props WHERE validation_text = 'novo texto'").toInt(), 0);

    // A wrong key fails at the start, also without a change.
    ui::testing::clear();
    core::VerificaEstruturaBanco(inst.path("VemlaIndex.DAT"), working, db::Key::fromPassword("senha-errada"));
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_TRUE(test::readFile(working) == before);

    ui::testing::clear();
    // The shipped file does not exist. The model has a function of its own, whose name must appear
    // in the message in place of the other one.
    core::VerificaEstruturaBancoModel(inst.path("nao-existe.DAT"), inst.path("BD/VemlaModelCorporate.DAT"),
                                      core::modelKey());
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_TRUE(ui::testing::shown()[0].text.contains("Erro na função VerificaEstruturaBancoModel."));
}

TEST_F(StartupTest, UpgradeAddsAFieldWhoseDefaultIsAnExpression)
{
    test::TempInstall inst(true);
    const QString shipped = inst.path("expr-shipped.DAT");
    const QString working = inst.path("expr-working.DAT");
    const db::Key key = core::modelKey();
    {
        auto s = db::Database::open(shipped, key, db::Mode::Create);
        // SQLite's ADD COLUMN refuses a default such as CURRENT_TIMESTAMP or an expression in
        // brackets when the table has rows. Gerado and Visto therefore need another way in, while
        // Marca has a constant default.
        s.execScript("CREATE TABLE Cartao (Numero INTEGER, Gerado TEXT DEFAULT (datetime('now', 'localtime')),"
                     " Visto TEXT DEFAULT CURRENT_TIMESTAMP, Marca TEXT DEFAULT 'x');"
                     "CREATE TABLE Depois (Codigo INTEGER);");
        core::FillFieldProperties(s);
    }
    {
        auto w = db::Database::open(working, key, db::Mode::Create);
        // The row matters: on an empty table the refusal might not occur, and there would be
        // nothing to show that data and defaults arrive.
        w.execScript("CREATE TABLE Cartao (Numero INTEGER); INSERT INTO Cartao VALUES (1);");
    }
    EXPECT_EQ(core::UpgradeSchema(shipped, working, key), "");
    auto w = db::Database::open(working, key, db::Mode::ReadOnly);
    QStringList names;
    for (const auto& f : w.fields("Cartao"))
        names << f.name;
    EXPECT_EQ(names, (QStringList{"Numero", "Gerado", "Visto", "Marca"}));
    EXPECT_EQ(w.scalar("SELECT Marca FROM Cartao").toString(), "x");
    EXPECT_TRUE(w.hasTable("Depois")); // the tables after it are still carried over
    // The property holds the expression without the outer brackets of the column definition.
    EXPECT_EQ(w.scalar("SELECT default_value FROM qor_field_props WHERE field_name = 'Gerado'").toString(),
              "datetime('now', 'localtime')");
}

TEST_F(StartupTest, InteractiveStartRunsItsStepsThroughTheHooks)
{
    test::TempInstall inst(true);
    struct Case {
        bool loginDone;
        bool keepRunning;
        const char* steps;
    } cases[] = {
        {true, true, "recovery|cycles|login|main window"},
        // A cancelled login ends the program.
        {false, false, "recovery|cycles|login"},
    };
    for (const auto& c : cases) {
        // The run before may still hold the lock, have ended the program or have left a user id.
        // Any of these would mix into the next case.
        core::ReleaseInstanceLock();
        core::resetProgramEnd();
        core::gstrUserId.clear();
        QStringList steps;
        core::StartupHooks hooks;
        hooks.recoverInterrupted = [&] { steps << "recovery"; };
        hooks.importCycles = [&] { steps << "cycles"; };
        // Writes a name even when the login is cancelled, so the second case shows that Main drops
        // the name of a login that was not completed.
        hooks.login = [&](QString* user) {
            steps << "login";
            *user = " joao ";
            return c.loginDone;
        };
        hooks.showMainWindow = [&] { steps << "main window"; };
        // Must not run for an empty command word; if it did, "unattended" would turn up in the
        // steps.
        hooks.runUnattended = [&](const QString&) {
            steps << "unattended";
            return core::StartupOutcome{true, 0};
        };
        auto out = core::Main(inst.app(), "", hooks);
        EXPECT_EQ(steps.join('|'), c.steps);
        EXPECT_EQ(out.keepRunning, c.keepRunning);
        // Ended and kept running are opposites: the completed login leaves the ended state unset,
        // the cancelled one sets it.
        EXPECT_EQ(core::programEnded().has_value(), !c.keepRunning);
        EXPECT_EQ(core::gstrUserId, c.loginDone ? " joao " : ""); // as typed
    }
    // The user id is global, so it is emptied for the tests that follow.
    core::gstrUserId.clear();
}

TEST_F(StartupTest, UnattendedWordGoesToItsHookWithoutLogin)
{
    test::TempInstall inst(true);
    // Runs each word with a routine that leaves the program running and with one that ends it with
    // code 3.
    for (bool keeps : {true, false}) {
        for (const char* word : {"STU", "BKP", "EXP"}) {
            core::ReleaseInstanceLock();
            core::resetProgramEnd();
            QStringList steps;
            core::StartupHooks hooks;
            hooks.importCycles = [&] { steps << "cycles"; };
            hooks.login = [&](QString*) {
                steps << "login";
                return true;
            };
            hooks.runUnattended = [&](const QString& w) {
                steps << w;
                return core::StartupOutcome{keeps, keeps ? 0 : 3};
            };
            auto out = core::Main(inst.app(), word, hooks);
            // The word alone: it reached its hook unchanged, and neither the cycle import nor the
            // login ran.
            EXPECT_EQ(steps, QStringList({word}));
            EXPECT_EQ(out.keepRunning, keeps) << word;
            EXPECT_EQ(out.exitCode, keeps ? 0 : 3) << word; // the routine's own code
            // The ended state follows the routine's answer, so it stays unset while the program is
            // to keep running.
            EXPECT_EQ(core::programEnded().has_value(), !keeps) << word;
        }
    }
    EXPECT_TRUE(ui::testing::shown().isEmpty());
}

// The model ships its expense types; a working model and statement databases made before that
// get them from the upgrade, and the report window's industry list then has its items.
TEST_F(StartupTest, UpgradeFillsTheExpenseTypesOfOlderStatements)
{
    test::TempInstall inst(true);
    const db::Key key = core::modelKey();
    // The expected number is read from the shipped model, so a longer list there does not break
    // the test.
    const int shipped = db::Database::open(core::shippedModelPath(), key, db::Mode::ReadOnly)
                            .scalar("SELECT count(*) FROM IGA_IndGasto")
                            .toInt();
    // Also keeps the comparisons below from holding for the wrong reason: with an empty shipped
    // table, 0 would equal 0 without any filling.
    ASSERT_GE(shipped, 7);
    const QString folder = inst.path("IMPORTADOS");
    QDir().mkpath(folder);
    const QString older = folder + "/Vemla001_antigo.DAT";
    const QString kept = folder + "/Vemla002_proprio.DAT";
    // Both copies start with an emptied table, as in an older statement; one then gets a single
    // row of its own.
    for (const QString& path : {older, kept}) {
        ASSERT_TRUE(QFile::copy(core::shippedModelPath(), path));
        db::Database::open(path, key).exec("DELETE FROM IGA_IndGasto");
    }
    db::Database::open(kept, key).exec("INSERT INTO IGA_IndGasto VALUES (77, 'PRÓPRIA')");
    db::Database::open(core::modelDbPath(), key).exec("DELETE FROM IGA_IndGasto");
    // A file in the same folder that is not a database. It must not keep the others from being
    // upgraded, and its bytes must stay as they are.
    test::writeFile(folder + "/Vemla003_estragado.DAT", "não é um banco de dados");

    // The order matters: the statements are filled from the working model, which was emptied above
    // and must get its types back first.
    EXPECT_EQ(core::UpgradeSchema(core::shippedModelPath(), core::modelDbPath(), key), "");
    core::UpgradeStatements(core::modelDbPath(), folder, key);

    const auto count = [&](const QString& path) {
        return db::Database::open(path, key, db::Mode::ReadOnly).scalar("SELECT count(*) FROM IGA_IndGasto").toInt();
    };
    EXPECT_EQ(count(core::modelDbPath()), shipped);
    EXPECT_EQ(count(older), shipped);
    EXPECT_EQ(count(kept), 1); // a table with rows of its own is left alone
    EXPECT_EQ(test::readFile(folder + "/Vemla003_estragado.DAT"), "não é um banco de dados");

    // Reads the upgraded statement the way a list does, with the code column, the name column and
    // the table given by name.
    const QVector<core::ListItem> items = core::ReadListItems(core::ListKind::Tabela, "IGA_Codigo", "IGA_Codigo",
                                                              "IGA_Nome", "IGA_IndGasto", older, {}, false)
                                              .items;
    ASSERT_EQ(int(items.size()), shipped);
    // The item text joins code and name, so one known entry shows that both columns came across.
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const auto& i) { return i.text == "4 - HOTÉIS"; }));
}
