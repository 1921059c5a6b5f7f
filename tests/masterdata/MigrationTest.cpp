/*
 * Runs the takeover of an older installation and checks what it must leave alone as closely as
 * what it brings over. A typical test builds an OldInstall, altered through its callback where
 * needed, notes snapshot() and the hash of the old index, calls migrate() and compares. Success
 * shows in the tables, the copied files and the exact list of progress steps. Refused stands for a
 * request or a row that the migration turns down, Failed for an error on the way; in both cases
 * the current tables and the import folder must stay as they were.
 */
#include "masterdata/Migration.h"
#include "tests/masterdata/MigrationSupport.h"

#include <QFile>
#include <QFileInfo>

using namespace qor;
using namespace qor::masterdata;
using test::OldInstall;
using test::ProgressStep;

namespace {

const QString kFailedTitle = QStringLiteral("Importação Dados Antigos...");
// Error 26 is SQLite's answer for a file that is not a database. A wrong key gives the same
// answer, because the content cannot be read as one, so a single text covers both.
const QString kNotOurs =
    kMigrationFailed + QStringLiteral("\r\nSenha inválida ou o arquivo não é um banco de dados. (SQLite 26)");

class Migration : public test::MigrationTest {
protected:
    MigrationResult migrate(const OldInstall& old, const QString& code = {})
    {
        // Only a null code is replaced by the right one. An empty but non-null string is passed on
        // as it is, so a wrong code can be given too.
        return MigrateOldInstallation({code.isNull() ? accessCode() : code, old.index(), old.folder()});
    }
    // The steps a whole run shows: its opening, one per table, the files, the end.
    static QVector<ProgressStep> wholeRun(bool keyed)
    {
        const QStringList tables = MigratedTables(keyed);
        const QStringList files = OldInstall::copied();
        // Four steps are fixed: connecting, starting the transfer, starting the file copy and
        // finishing. Keyed, they and 11 tables make 15, and with the 4 files 19; plain, they and 5
        // tables make 9, and with the files 13.
        const int maximum = int(files.size()) + (keyed ? 15 : 9);
        QVector<ProgressStep> steps;
        int value = 0;
        auto add = [&](const QString& status, const QString& file) {
            // The counter is raised before it is stored, so the first step reads 1 and the last
            // one equals the maximum.
            steps.push_back({status, file, ++value, maximum});
        };
        add("Conectando ao Banco de Dados Antigo", "");
        add("Iniciando Transferência", "");
        for (const QString& t : tables)
            add("Copiando Tabelas", t);
        add("Iniciando Cópia Arquivos Importados (Antigos)", "");
        for (const QString& f : files)
            add("Copiando Arquivos", f);
        add("Finalizando", "");
        // Fails when the list of migrated tables and the fixed totals above no longer agree.
        EXPECT_EQ(value, maximum);
        return steps;
    }
};

} // namespace

// Follows one complete keyed run through tables, configuration, files and progress, then tries a
// second run on the result.
TEST_F(Migration, AKeyedOldInstallationIsTakenOverWholeAndOnlyOnce)
{
    OldInstall old(true);
    const QByteArray oldBytes = test::sha(old.index());
    // Employee is not part of a migration, so its content is noted here and must be the same
    // afterwards.
    const QString employees = table("Employee");
    test::StepRecording progress;

    const MigrationResult r = migrate(old);
    // Nothing below can be judged after a failed run, so the test stops here and prints the
    // message.
    ASSERT_TRUE(r.ok()) << r.text.toStdString();
    EXPECT_EQ(progress.view.steps, wholeRun(true));
    EXPECT_EQ(progress.view.opens, 1);
    EXPECT_FALSE(progress::CurrentProgress().open);

    EXPECT_EQ(table("AIM_ArquivosImportados"), "1,2019-01-02 00:00:00,ARQ001.TXT,NULL");
    // Blanks around a text go; its apostrophe stays. Nulls stay Null.
    EXPECT_EQ(table("VemlaUser"), "111,Administrador antigo,hash-antigo|ana,Caixa d'Água,NULL");
    EXPECT_EQ(table("TOV_ArquivosImportados"), "0001,2019-01-02 10:00:00,a.txt,NULL,TQ,Vemla001.DAT");
    EXPECT_EQ(table("TOV_Industria"), "5812,Restaurantes,1,0");
    // Only the columns that the sample row fills are selected, which keeps the expected text
    // short.
    EXPECT_EQ(test::dumpIndex("SELECT CMR_NumComp, CMR_NumCartaoGasto, CMR_NomePortador, CMR_Cancel,"
                              " CMR_DtGeracao, CMR_DataExpurgo FROM Vidariziz"),
              "7,376412345678901,D'ÁVILA,0,2019-01-02 00:00:00,NULL");
    // Counter keys are numbered anew, after the current rows' numbers; the log keeps its own.
    EXPECT_EQ(table("bkp_bkp"), "2,Vidariziz,2019-01-03 01:00:00,2019-01-03 01:05:00");
    // The old key 7 becomes 2 because the seeded row had number 1; 40, 33 and 21 in the other
    // counter tables end as 2 in the same way.
    EXPECT_EQ(table("cff_config_files"), "2,Vidariziz,remoto*.txt,local.txt");
    EXPECT_EQ(test::dumpIndex("SELECT cfg_project_nickname, cfg_corporate_import_directory, cfg_stu_time"
                              " FROM cfg_config"),
              "Vidariziz,/antiga/importados,08:30");
    // The process works with the row that came with the tables.
    EXPECT_EQ(core::config().importDirectory(), "/antiga/importados");
    EXPECT_EQ(core::config().row().text("cfg_stu_time"), "08:30");
    EXPECT_EQ(table("sch_scheduler"), "2,Vidariziz,2019-01-01 07:00:00,NULL");
    // Key 12 is kept. The five Nulls are columns that the sample row did not fill.
    EXPECT_EQ(table("stu_logs"), "12,Vidariziz,3,downloader0003,NULL,NULL,NULL,NULL,NULL,Transferência Concluída");
    EXPECT_EQ(table("stu_stu"), "2,Vidariziz,2019-01-03 08:30:00,2019-01-03 08:31:00");
    EXPECT_EQ(table("Employee"), employees);
    EXPECT_EQ(integrity(), "ok");

    // The files went to the import folder read before cfg_config was replaced, unopened.
    QStringList expected = OldInstall::copied();
    // importedFiles() lists by name while copied() gives the order of copying, so the expected
    // list is sorted first.
    expected.sort();
    EXPECT_EQ(importedFiles(), expected);
    for (const QString& f : OldInstall::copied())
        EXPECT_EQ(test::readFile(importDir + '/' + f), test::readFile(old.folder() + '/' + f)) << f.toStdString();
    // The source was only read: its index still has the same bytes after a complete run.
    EXPECT_EQ(test::sha(old.index()), oldBytes);

    // Once: the register it filled refuses every later run, before the code is looked at.
    const QString after = snapshot();
    // The code is wrong on purpose. Were it checked first, the answer would be kMigrationBadCode
    // instead.
    const MigrationResult again = migrate(old, QStringLiteral("errada"));
    EXPECT_EQ(again.kind, MigrationResult::Refused);
    EXPECT_EQ(again.text, kMigrationAlreadyDone);
    EXPECT_EQ(again.title, "Aviso Importante - Sorbela Vidariziz [Qor]");
    EXPECT_EQ(again.style, ui::Critical);
    EXPECT_EQ(snapshot(), after);
}

// A plain source brings only the first five tables; the others must keep the rows of the current
// installation.
TEST_F(Migration, APlainOldInstallationTakesOverTheFirstFiveTables)
{
    OldInstall old(false);
    // Guards the setup: if the file were encrypted after all, the test would exercise the keyed
    // path unnoticed.
    ASSERT_TRUE(db::hasPlainHeader(old.index()));
    const QByteArray oldBytes = test::sha(old.index());
    QStringList kept;
    // Leaves the six tables after the fifth, cfg_config among them, so the import folder in use
    // does not change either.
    for (const QString& t : MigratedTables(true).mid(5))
        kept << table(t);
    test::StepRecording progress;

    const MigrationResult r = migrate(old);
    ASSERT_TRUE(r.ok()) << r.text.toStdString();
    // Thirteen steps here: four fixed ones, five tables and four files.
    EXPECT_EQ(progress.view.steps, wholeRun(false));
    EXPECT_EQ(table("VemlaUser"), "111,Administrador antigo,hash-antigo|ana,Caixa d'Água,NULL");
    EXPECT_EQ(table("TOV_Industria"), "5812,Restaurantes,1,0");
    QStringList now;
    for (const QString& t : MigratedTables(true).mid(5))
        now << table(t);
    EXPECT_EQ(now, kept);
    EXPECT_EQ(importedFiles().size(), OldInstall::copied().size());
    EXPECT_EQ(test::sha(old.index()), oldBytes);
    EXPECT_EQ(integrity(), "ok");
}

// Each request fails at one check and passes those before it, so the text that comes back reveals
// the order: code, then index path, then folder.
TEST_F(Migration, TheChecksComeInTheirOrderAndChangeNothing)
{
    OldInstall old(true);
    const QString code = accessCode();
    ASSERT_EQ(code.size(), 9);
    const QString before = snapshot();
    const QString folderMissing = kMigrationNoFolder;
    // The code must match exactly: an added blank or a change to capitals is refused. With index
    // and folder both empty the answer is about the index, as that is checked first.
    // "VemlaIndex.dat" has 14 characters, so "/x/oldvemlaindex.dat" passes in any letter case,
    // although nothing lies there, and the request fails on the folder.
    const struct {
        QString code, index, folder, text;
    } cases[] = {
        {code + ' ', old.index(), old.folder(), kMigrationBadCode},
        {code.toUpper(), old.index(), old.folder(), kMigrationBadCode},
        {QString(""), old.index(), old.folder(), kMigrationBadCode},
        {code, QString(""), QString(""), kMigrationNoIndex},
        {code, QString("   "), old.folder(), kMigrationNoIndex},
        {code, QString("/x/VemlaIndex.mdb"), old.folder(), kMigrationNoIndex},
        // Only the last 14 characters count.
        {code, QString("/x/oldvemlaindex.dat"), QString("   "), kMigrationNoFolder},
        {code, old.index(), QString(""), kMigrationNoFolder},
    };
    test::StepRecording progress;
    for (const auto& c : cases) {
        const MigrationResult r = MigrateOldInstallation({c.code, c.index, c.folder});
        EXPECT_EQ(r.kind, MigrationResult::Refused);
        EXPECT_EQ(r.text, c.text) << c.code.toStdString() << " " << c.index.toStdString();
        EXPECT_EQ(r.title, kMigrationTitle);
        EXPECT_EQ(r.style, ui::Critical);
    }
    // A refused request never gets as far as opening the progress window.
    EXPECT_EQ(progress.view.opens, 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(importedFiles().isEmpty());

    // A row in the register refuses before the code is looked at.
    core::openIndex().exec("INSERT INTO AIM_ArquivosImportados (AIM_Codigo) VALUES (9)");
    // Called directly, since migrate() would replace the null code with the right one. All three
    // fields would fail their own checks, so this text proves that the register is asked first.
    const MigrationResult r = MigrateOldInstallation({QString(), QString(), QString()});
    EXPECT_EQ(r.text, kMigrationAlreadyDone);
}

// Each case spoils the old database in a different way and expects the whole run to be undone,
// whatever had been copied by then.
TEST_F(Migration, AnOldDatabaseThatFailsLeavesTheCurrentOneAsItWas)
{
    const auto dropNotNull = [](const QString& table, const QString& create) {
        // Recreating the table without its NOT NULL rules lets the old database hold rows that the
        // current schema would reject. The texts are captured by value because the returned
        // function runs after this call has ended.
        return [=](db::Database& d) { d.execScript("DROP TABLE " + table + "; " + create); };
    };
    const struct {
        const char* what;
        bool keyed;
        std::function<void(db::Database&)> change;
        QString text; // the whole message; empty: checked by its start
        QString start;
    } cases[] = {
        {"a table missing",
         true,
         [](db::Database& d) { d.exec("DROP TABLE stu_logs"); },
         {},
         kMigrationFailed + "\r\n3078 - "},
        {"a column the current table lacks",
         true,
         [](db::Database& d) { d.exec("ALTER TABLE TOV_Industria ADD COLUMN Extra TEXT"); },
         {},
         kMigrationFailed + "\r\n3265 - O campo \"Extra\""},
        {"a column named as an attack",
         false,
         [](db::Database& d) {
             // The column name contains a quotation mark and further statements. quoteIdentifier
             // keeps it a single name here; the migration has to report it as text and must not
             // run it, which the check for VemlaUser at the end of the loop confirms.
             d.exec("ALTER TABLE VemlaUser ADD COLUMN " +
                    db::quoteIdentifier("x\") VALUES (1); DROP TABLE VemlaUser; --"));
         },
         {},
         kMigrationFailed + "\r\n3265 - O campo \"x\") VALUES (1); DROP TABLE VemlaUser; --\""},
        // Required by name: the old order differs, the message names the right column.
        {"a Null in a required column",
         true,
         dropNotNull("TOV_Industria", "CREATE TABLE TOV_Industria (Excecao INTEGER, ControleLimite INTEGER,"
                                      " Descricao TEXT, Codigo INTEGER);"
                                      "INSERT INTO TOV_Industria VALUES (0, NULL, NULL, 1);"),
         "O campo ControleLimite não aceita valores Nulos e o mesmo se encontra Nulo na base antiga.\r\n"
         "Favor verificar!",
         {}},
        {"an empty text in a required column of Vidariziz",
         false,
         dropNotNull("Vidariziz", "CREATE TABLE Vidariziz (CMR_NumCartaoGasto INTEGER, CMR_Cancel);"
                                  "INSERT INTO Vidariziz VALUES (1, '');"),
         "O campo CMR_Cancel não aceita valores Nulos e o mesmo se encontra Nulo na base antiga.\r\n"
         "Favor verificar!",
         {}},
    };
    // Taken once for all cases, which share one index: a case that left something behind would
    // also show in those after it.
    const QString before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OldInstall old(c.keyed, c.change);
        const QByteArray oldBytes = test::sha(old.index());
        test::StepRecording progress;
        const MigrationResult r = migrate(old);
        // The two groups end differently. An error in the old structure is Failed, with a critical
        // box under the migration's failure title; a missing required value is Refused, with a
        // plain box under the application title.
        if (c.text.isEmpty()) {
            EXPECT_EQ(r.kind, MigrationResult::Failed);
            EXPECT_TRUE(r.text.startsWith(c.start)) << r.text.toStdString();
            EXPECT_EQ(r.title, kFailedTitle);
            EXPECT_EQ(r.style, ui::Critical);
        } else {
            EXPECT_EQ(r.kind, MigrationResult::Refused);
            EXPECT_EQ(r.text, c.text);
            EXPECT_EQ(r.title, ui::kAppTitle);
            EXPECT_EQ(r.style, ui::OKOnly);
        }
        EXPECT_FALSE(progress::CurrentProgress().open);
        // Holds whether the run stopped before or after the progress window opened; a window left
        // open would make the counts differ.
        EXPECT_EQ(progress.view.closes, progress.view.opens);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(integrity(), "ok");
        EXPECT_TRUE(importedFiles().isEmpty());
        EXPECT_EQ(test::sha(old.index()), oldBytes);
        EXPECT_TRUE(core::openIndex(db::Mode::ReadOnly).hasTable("VemlaUser"));
    }
}

// Three unusable sources must be recognised while opening, before the progress window appears and
// before any table is touched.
TEST_F(Migration, AnOldFileOfAnotherKeyOrNoDatabaseStopsBeforeAnything)
{
    OldInstall other(false);
    {
        // Keyed, but with a key of another installation.
        QFile::remove(other.index());
        // The inner block ends the life of `d`, so no connection is left on the file when it is
        // hashed and migrated below.
        db::Database d = db::Database::open(other.index(), db::Key::fromPassword("outra"), db::Mode::Create);
        d.execScript(QString::fromUtf8(test::readFile(QStringLiteral(QOR_SOURCE_DIR "/schema/index.sql"))));
    }
    OldInstall corrupt(false);
    // Filler without the header of an SQLite file, so it cannot pass as a plain database.
    test::writeFile(corrupt.index(), QByteArray(4096, '\x5a'));
    OldInstall plainButBroken(false);
    QByteArray broken = test::readFile(plainButBroken.index());
    // The first 100 bytes, SQLite's file header, stay and the rest is overwritten at the same
    // length. The file still looks like a plain database but its pages are unusable.
    broken.replace(100, broken.size() - 100, QByteArray(broken.size() - 100, '\x01'));
    test::writeFile(plainButBroken.index(), broken);

    const QString before = snapshot();
    // Pointers, because an OldInstall cannot be copied into the list.
    for (const OldInstall* old : {&other, &corrupt, &plainButBroken}) {
        const QByteArray oldBytes = test::sha(old->index());
        test::StepRecording progress;
        const MigrationResult r = migrate(*old);
        EXPECT_EQ(r.kind, MigrationResult::Failed);
        // Only the first two must give the exact text. The file with an intact header fails later
        // and with a different error, so just the beginning of its message is fixed.
        if (old != &plainButBroken)
            EXPECT_EQ(r.text, kNotOurs);
        else
            EXPECT_TRUE(r.text.startsWith(kMigrationFailed + "\r\n")) << r.text.toStdString();
        EXPECT_EQ(progress.view.opens, 0);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(test::sha(old->index()), oldBytes);
    }
    EXPECT_EQ(integrity(), "ok");
}

// The old table replaces the current one even when it holds nothing, so the seeded row "Atual"
// must vanish. Progress counts tables, not rows, hence the unchanged list of steps.
TEST_F(Migration, AnEmptyOldTableEmptiesItsTableAndStillShowsItsStep)
{
    OldInstall old(false, [](db::Database& d) { d.exec("DELETE FROM TOV_Industria"); });
    test::StepRecording progress;
    ASSERT_TRUE(migrate(old).ok());
    EXPECT_EQ(table("TOV_Industria"), "");
    EXPECT_EQ(progress.view.steps, wholeRun(false));
}

// Makes the copying of files fail after a valid request, then repairs the folder and runs the same
// migration again.
TEST_F(Migration, AnImportFolderThatCannotTakeTheFilesTakesNothingOver)
{
    OldInstall old(true);
    const QString before = snapshot();
    // A file stands where the import folder should be.
    QDir(importDir).removeRecursively();
    // With a file of that name in place, the folder can neither be used nor created.
    test::writeFile(importDir, "not a folder");
    test::StepRecording progress;
    const MigrationResult r = migrate(old);
    EXPECT_EQ(r.kind, MigrationResult::Failed);
    EXPECT_TRUE(r.text.startsWith(kMigrationFailed + "\r\n76 - ")) << r.text.toStdString();
    EXPECT_FALSE(progress::CurrentProgress().open);
    // The tables and the files go in one commit: nothing is in, and a later run takes it all.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(integrity(), "ok");
    QFile::remove(importDir);
    QDir().mkpath(importDir);
    // This run also proves that the failed one left no row in the register; such a row would have
    // it refused.
    ASSERT_TRUE(migrate(old).ok());
    EXPECT_EQ(table("TOV_Industria"), "5812,Restaurantes,1,0");
    EXPECT_EQ(importedFiles().size(), OldInstall::copied().size());
}

TEST_F(Migration, AFileThatCannotBeCopiedLeavesNoPartOfItself)
{
    OldInstall old(false);
    // A name that lists as a file but reads as nothing, after one that copies.
    ASSERT_TRUE(QFile::link(old.folder() + "/nowhere", old.folder() + "/Vemla001b.DAT"));
    const QString before = snapshot();
    const MigrationResult r = migrate(old);
    EXPECT_EQ(r.kind, MigrationResult::Failed);
    EXPECT_TRUE(r.text.startsWith(kMigrationFailed + "\r\n75 - ")) << r.text.toStdString();
    // Neither the copy made before nor any table is taken over.
    EXPECT_EQ(importedFiles(), QStringList());
    EXPECT_EQ(QDir(importDir).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(snapshot(), before);
}

// VemlaUser is the exception to plain replacement: when the old table has no user 111, the current
// row for that user must survive.
TEST_F(Migration, AnOldTableWithoutTheAdministratorKeepsThisOne)
{
    const QString admin = test::dumpIndex("SELECT * FROM VemlaUser WHERE UserID = '111'");
    // An empty text here would make the comparisons below succeed without an administrator at all.
    ASSERT_FALSE(admin.isEmpty());
    // Built from the shipped schema: no user at all; then one without the administrator.
    for (const char* users : {"", "INSERT INTO VemlaUser VALUES ('ana', 'Ana', NULL)"}) {
        SCOPED_TRACE(users);
        // The first round filled the register, so the second would be refused without this. The
        // users are not reset: the second round starts from what the first one left.
        core::openIndex().exec("DELETE FROM AIM_ArquivosImportados");
        OldInstall old(false, [users](db::Database& d) {
            d.exec("DELETE FROM VemlaUser");
            // The first round passes an empty text, so nothing is inserted and the old table has
            // no users.
            if (*users)
                d.exec(QString::fromLatin1(users));
        });
        ASSERT_TRUE(migrate(old).ok());
        EXPECT_EQ(test::dumpIndex("SELECT * FROM VemlaUser WHERE UserID = '111'"), admin);
        // One row is the administrator kept from the current table; with 'ana' from the old one
        // there are two.
        EXPECT_EQ(test::dumpIndex("SELECT count(*) FROM VemlaUser"), *users ? "2" : "1");
    }
}
