// The export window against an index database that fails it (missing, locked by another
// connection, not a database at all) at each step that reads or writes it; saves that fail after
// their deletions; and the configuration row a save leaves behind, value by value.
#include "core/Config.h"
#include "core/SecretBox.h"
#include "tests/export/gui/WizardFixture.h"

#include <functional>

using namespace qor;
using namespace qor::test;

namespace {

// Locked keeps other connections from reading and writing, WriteLocked from writing only. The
// failure trace prints these values as numbers, starting at 0 for Missing.
enum class Fault { Missing, Locked, WriteLocked, Foreign };
// Save goes through the button's handler and SaveData calls the method behind it directly; both
// must fail and recover alike.
enum class Step { Load, Open, Editar, Delete, Save, SaveData };

// The text is 49 bytes long, so the file has 4900: well past the 100-byte header of an SQLite
// file, and not empty, which SQLite would accept as a new database.
const QByteArray kForeign = QByteArray("Planilha de custos, nada de banco de dados aqui.\n").repeated(100);

// A fault put on the index database for the object's life.
class IndexFault {
public:
    // The path is kept from the start, so the destructor restores the same file that was put out
    // of action here.
    explicit IndexFault(Fault fault) : fault_(fault), path_(core::indexDbPath())
    {
        const QString& path = path_;
        switch (fault) {
        case Fault::Missing:
            EXPECT_TRUE(QFile::rename(path, path + ".fora"));
            break;
        case Fault::Foreign:
            // The real content is read before it is overwritten; this copy is the only one until
            // the destructor writes it back.
            original_ = readFile(path);
            writeFile(path, kForeign);
            break;
        case Fault::Locked:
        case Fault::WriteLocked:
            // A second connection opens a transaction and keeps it open until the destructor runs.
            // EXCLUSIVE shuts out readers as well, while IMMEDIATE reserves writing and lets
            // others go on reading.
            holder_ = core::openIndex();
            holder_.exec(fault == Fault::Locked ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE");
            break;
        }
    }
    // Undoes the fault and checks on the way that the window did not touch what it found. EXPECT
    // is used because the ASSERT macros cannot be used in a constructor or destructor.
    ~IndexFault()
    {
        const QString& path = path_;
        switch (fault_) {
        case Fault::Missing:
            // Nothing may have made a new, empty file in its place.
            EXPECT_FALSE(QFile::exists(path));
            // QFile::rename does not overwrite, so a file created in the meantime would make this
            // step fail too.
            EXPECT_TRUE(QFile::rename(path + ".fora", path));
            break;
        case Fault::Foreign:
            // The foreign file must be unchanged: a window that took it for a damaged database
            // must not have written into it.
            EXPECT_EQ(readFile(path), kForeign);
            writeFile(path, original_);
            break;
        case Fault::Locked:
        case Fault::WriteLocked:
            // The rollback gives up the lock before the connection closes. Nothing was written in
            // this transaction, so nothing is lost.
            holder_.rollback();
            holder_.close();
            break;
        }
    }

private:
    Fault fault_;
    QString path_;
    // Filled only for Foreign.
    QByteArray original_;
    // Opened only for the two lock faults; its open transaction is the fault.
    db::Database holder_;
};

// Adds to the window's fixture a short lock wait, a reset that can be repeated within one test,
// and a common way to take any of the steps.
class WizardReliabilityTest : public ExportWizardTest {
protected:
    void SetUp() override
    {
        ExportWizardTest::SetUp();
        // A locked database is retried for this many milliseconds before it fails. Nine of the
        // cases in the first test run into a lock and would each wait the full time.
        exporting::testing::setIndexLockWait(50);
    }
    void TearDown() override
    {
        // The wait applies to the whole process, so the usual value is put back for the tests that
        // follow.
        exporting::testing::setIndexLockWait(db::Database::kBusyTimeoutMs);
        ExportWizardTest::TearDown();
    }

    // The default layout "Padrão" and a second one, "Outro"; no window, fresh form values.
    void fresh()
    {
        // The old window goes first, so that the next open() loads the new rows instead of
        // returning a window filled by the previous case.
        delete ExportWizard::shared();
        exporting::editorState() = {};
        core::openIndex().exec("DELETE FROM exp_export");
        configure();
        store(sample());
        StoredLayout other = sample();
        other.name = "Outro";
        other.isDefault = false;
        store(other);
        // Comes last, so that a case starts with no messages left over from the one before.
        ui::testing::clear();
    }
    // Returns an empty text when nothing was shown. The comparison then fails in the normal way,
    // where last() on an empty list would be undefined.
    static QString last() { return shown().isEmpty() ? QString() : shown().last(); }
    // Takes `step` on the window `w` (Load opens it); the window after the step.
    static ExportWizard* take(Step step, ExportWizard* w)
    {
        switch (step) {
        case Step::Load:
            // Load does not use w, which is null at that point; it returns the window it opens.
            // The other steps need an open window and return the same one.
            return open();
        case Step::Open:
            w->CboTemplates_Click(w->CboTemplates->findText("Outro"));
            break;
        case Step::Editar:
            w->cmdEditarTemplate_Click();
            break;
        case Step::Delete:
            // The answer is queued even for the faults that are told before the question is
            // reached.
            ui::testing::queueAnswer(ui::Yes);
            w->cmdApagarTemplate_Click();
            break;
        case Step::Save:
            w->cmdSave_Click();
            break;
        case Step::SaveData:
            w->SaveData();
            break;
        }
        return w;
    }
};

// Each case prepares the window, takes one step under a fault, checks message, tables and
// controls, and then takes the step again with the database restored.
TEST_F(WizardReliabilityTest, AFailingIndexDatabaseChangesNothingAndLeavesTheWindowUsable)
{
    const char* const loadText = "Ocorreu um erro ao Acessar os dados na tabela exp_export [GetExportData]\r\n";
    const char* const openText = "Ocorreu um erro ao acessar os dados na tabela exp_export\r\n";
    const char* const editText = "Erro ao salvar dados do EXPORT WIZARD [cmdEditarTemplate]!\r\n";
    const char* const deleteText = "Erro ao Apagar Template\r\n";
    const char* const saveText = "Erro ao salvar dados do EXPORT WIZARD [SaveData]!\r\n";
    struct Case {
        Fault fault;
        Step step;
        const char* message;
    };
    // Missing, Locked and Foreign are tried with all six steps. WriteLocked is tried only with
    // Delete and the two saves, which write, and this gives 3 x 6 + 3 = 21 cases.
    const Case cases[] = {
        {Fault::Missing, Step::Load, loadText},     {Fault::Locked, Step::Load, loadText},
        {Fault::Foreign, Step::Load, loadText},     {Fault::Missing, Step::Open, openText},
        {Fault::Locked, Step::Open, openText},      {Fault::Foreign, Step::Open, openText},
        {Fault::Missing, Step::Editar, editText},   {Fault::Locked, Step::Editar, editText},
        {Fault::Foreign, Step::Editar, editText},   {Fault::Missing, Step::Delete, deleteText},
        {Fault::Locked, Step::Delete, deleteText},  {Fault::WriteLocked, Step::Delete, deleteText},
        {Fault::Foreign, Step::Delete, deleteText}, {Fault::Missing, Step::Save, saveText},
        {Fault::Locked, Step::Save, saveText},      {Fault::WriteLocked, Step::Save, saveText},
        {Fault::Foreign, Step::Save, saveText},     {Fault::Missing, Step::SaveData, saveText},
        {Fault::Locked, Step::SaveData, saveText},  {Fault::WriteLocked, Step::SaveData, saveText},
        {Fault::Foreign, Step::SaveData, saveText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fault " << int(c.fault) << ", step " << int(c.step));
        fresh();
        ExportWizard* w = nullptr;
        // The window is opened and, for a save, put into the edit before the fault starts, so that
        // the fault strikes the step under test. Loading is itself the step, so there the window
        // stays null.
        if (c.step != Step::Load) {
            w = open();
            if (c.step == Step::Save || c.step == Step::SaveData)
                w->cmdEditarTemplate_Click();
            // A message from the preparation would be counted as one of the step's own.
            ASSERT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
        }
        // Read before the fault and again after it, since dump() uses the very database that the
        // fault takes away.
        const QStringList layouts = dump("exp_export"), configuration = dump("cfg_config");
        {
            // The inner block ends the fault: its destructor restores the database before the
            // tables are read again.
            IndexFault fault(c.fault);
            w = take(c.step, w);
        }
        // The step's own message, once, with the failure's number or the engine's code.
        const QString detail = c.fault == Fault::Missing   ? QStringLiteral("\r\n3024 - ")
                               : c.fault == Fault::Foreign ? QStringLiteral("\r\n3031 - ")
                                                           : QStringLiteral("(SQLite 5)");
        // A database that does not open is told before the question; one that opens but refuses
        // the deletion after it.
        const bool asked = c.step == Step::Delete && c.fault == Fault::WriteLocked;
        // The question counts as a message. A deletion under WriteLocked shows the question and
        // then the error, which makes two; each of the other cases shows one.
        ASSERT_EQ(shown().size(), asked ? 2 : 1) << shown().join('|').toStdString();
        EXPECT_TRUE(last().startsWith(QString::fromUtf8(c.message))) << last().toStdString();
        EXPECT_TRUE(last().contains(detail)) << last().toStdString();
        EXPECT_EQ(dump("exp_export"), layouts);
        EXPECT_EQ(dump("cfg_config"), configuration);

        // The window stays, in a state that exports or saves nothing half-read.
        ASSERT_EQ(ExportWizard::instance(), w);
        EXPECT_TRUE(w->cmdCancel->isEnabled());
        EXPECT_TRUE(w->cmdNovoTemplate->isEnabled());
        switch (c.step) {
        case Step::Load:
        case Step::Open:
            // The counts cannot be negative, so a sum of 0 means that all three lists are empty.
            EXPECT_EQ(ui(w).lstHeader->topLevelItemCount() + ui(w).lstTransaction->topLevelItemCount() +
                          ui(w).lstTrailer->topLevelItemCount(),
                      0);
            EXPECT_FALSE(w->cmdEditarTemplate->isEnabled() || w->cmdExport->isEnabled() || w->cmdSave->isEnabled());
            break;
        case Step::Editar:
            // The edit was not entered: the flag is off and the controls stay locked, but the
            // layout that was already loaded remains on screen.
            EXPECT_FALSE(exporting::editorState().editaLayout);
            EXPECT_FALSE(w->cmdSave->isEnabled() || w->txtPath->isEnabled());
            EXPECT_EQ(ui(w).lstTransaction->topLevelItemCount(), 2);
            break;
        case Step::Delete:
            EXPECT_EQ(w->txtTemplate->text(), QString::fromUtf8("Padrão"));
            EXPECT_EQ(ui(w).lstTransaction->topLevelItemCount(), 2);
            break;
        case Step::Save:
        case Step::SaveData:
            // After a failed save the edit goes on with its fields in place, so the user can
            // simply save again.
            EXPECT_TRUE(w->cmdSave->isEnabled() && w->lstFields->isEnabled());
            EXPECT_EQ(ui(w).lstTransaction->topLevelItemCount(), 2);
            break;
        }

        // Once the database is back, the same step goes through.
        ui::testing::clear();
        switch (c.step) {
        case Step::Load:
            // Loading happens when the window opens, so it is closed and opened again to repeat
            // that step.
            w->cmdCancel_Click();
            w = open();
            EXPECT_EQ(w->txtTemplate->text(), QString::fromUtf8("Padrão"));
            EXPECT_EQ(ui(w).lstTransaction->topLevelItemCount(), 2);
            break;
        case Step::Open:
            take(c.step, w);
            EXPECT_EQ(w->txtTemplate->text(), "Outro");
            EXPECT_TRUE(w->cmdEditarTemplate->isEnabled() && w->cmdExport->isEnabled());
            break;
        case Step::Editar:
            // The layout is chosen from the list again before the second try at editing.
            w->CboTemplates_Click(w->CboTemplates->findText(QString::fromUtf8("Padrão")));
            w->cmdEditarTemplate_Click();
            EXPECT_TRUE(exporting::editorState().editaLayout);
            EXPECT_TRUE(w->cmdSave->isEnabled());
            break;
        case Step::Delete:
            take(c.step, w);
            EXPECT_TRUE(shown().contains("Layout apagado com sucesso !"));
            EXPECT_EQ(
                core::openIndex()
                    .scalar("SELECT COUNT(*) FROM exp_export WHERE exp_template = ?", {QString::fromUtf8("Padrão")})
                    .toInt(),
                0);
            break;
        case Step::Save:
        case Step::SaveData:
            take(c.step, w);
            break;
        }
        // A repeated deletion is left out of both checks, since its question and its success
        // message are expected. The other steps must pass in silence.
        if (c.step == Step::Save || c.step == Step::SaveData) {
            EXPECT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
            // Saved: unloaded and loaded afresh, the same window of the process.
            EXPECT_EQ(ExportWizard::instance(), w);
            // Salvar is off again, which shows that the window is back at the stored layout and no
            // longer in the edit.
            EXPECT_FALSE(w->cmdSave->isEnabled());
        } else if (c.step != Step::Delete) {
            EXPECT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
        }
    }
}

// Here the database opens and accepts the first changes, and the save breaks later. What it has
// already deleted must come back with the rollback.
TEST_F(WizardReliabilityTest, ASaveFailingAfterItsDeletionsLeavesBothTablesAsTheyWere)
{
    const QString emptyTable =
        QStringLiteral("Erro ao salvar dados do EXPORT WIZARD [SaveData]!\r\n Tabela [cfg_config] vazia. ");
    const QString failed = QStringLiteral("Erro ao salvar dados do EXPORT WIZARD [SaveData]!\r\n");
    // The table has two rows afterwards but none for the current project. The save must treat this
    // like an empty table and give the same message, without writing to the other rows.
    auto noProjectRow = [] {
        // Rows of other nicknames only.
        core::openIndex().exec("UPDATE cfg_config SET cfg_project_nickname = 'Outro', cfg_stu_pwd = 'x1'");
        core::openIndex().exec(
            "INSERT INTO cfg_config (cfg_project_nickname, cfg_exp_time) VALUES ('Terceiro', '01:00')");
    };
    auto editDefault = [](ExportWizard* w) { w->cmdEditarTemplate_Click(); };
    auto editOther = [](ExportWizard* w) {
        w->CboTemplates_Click(w->CboTemplates->findText("Outro"));
        w->cmdEditarTemplate_Click();
    };
    // This save also has to take the default flag from "Padrão", so the rollback must restore a
    // layout other than the one being saved.
    auto newDefault = [](ExportWizard* w) {
        w->cmdNovoTemplate_Click();
        w->txtTemplate->setText("Novo");
        w->txtPath->setText("/saida");
        w->ChkDefault->setChecked(true);
        ExportWizard::addItem(ui(w).lstTransaction, {"%key%FixedValue|N|1|texto|n|N|", "N", "texto", "1", "n"});
    };
    // prepare works on the open window and fault on the database after it. With exact set, the
    // whole message is compared, otherwise its beginning.
    struct Case {
        const char* name;
        std::function<void(ExportWizard*)> prepare;
        std::function<void()> fault;
        QString message;
        bool exact;
    };
    const Case cases[] = {
        {"default layout edited, no project row", editDefault, noProjectRow, emptyTable, true},
        {"other layout edited, no project row", editOther, noProjectRow, emptyTable, true},
        {"new default, no project row", newDefault, noProjectRow, emptyTable, true},
        {"configuration write fails", editDefault,
         [] {
             // RAISE(ABORT) undoes the failing statement but leaves the transaction open. The
             // deletions made before it are therefore still pending, and it is the save that has
             // to roll them back.
             core::openIndex().exec("CREATE TRIGGER falha BEFORE UPDATE ON cfg_config BEGIN SELECT RAISE(ABORT, 'falha"
                                    " injetada'); END");
         },
         failed, false},
        {"a key of too few parts in the trailer",
         [](ExportWizard* w) {
             w->cmdEditarTemplate_Click();
             // The key has three parts where a complete one has six. It is added straight to the
             // list, past the checks that InsertInto makes, so the save is the first to meet it.
             ExportWizard::addItem(ui(w).lstTrailer, {"%key%FixedValue|Z|1", "Z", "texto", "1", ""});
         },
         [] {}, failed + "9 - ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // A trigger is stored in the database itself and outlives the connection that created it.
        // Left in place, it would make the next case fail for the wrong reason.
        core::openIndex().exec("DROP TRIGGER IF EXISTS falha");
        ExportWizard* w = open();
        c.prepare(w);
        c.fault();
        ui::testing::clear();
        // Read after the fault has been set, because noProjectRow changes the configuration table
        // itself; the comparison must show the save's changes alone.
        const QStringList layouts = dump("exp_export"), configuration = dump("cfg_config");
        const QString name = w->txtTemplate->text();
        // Name and number of items stand for the user's unsaved work, which a failed save must
        // leave in the window.
        const int items = ui(w).lstTransaction->topLevelItemCount() + ui(w).lstTrailer->topLevelItemCount();
        w->cmdSave_Click();
        ASSERT_EQ(shown().size(), 1) << shown().join('|').toStdString();
        if (c.exact)
            EXPECT_EQ(last(), c.message);
        else
            EXPECT_TRUE(last().startsWith(c.message)) << last().toStdString();
        EXPECT_EQ(dump("exp_export"), layouts);
        EXPECT_EQ(dump("cfg_config"), configuration);
        ASSERT_EQ(ExportWizard::instance(), w);
        EXPECT_EQ(w->txtTemplate->text(), name);
        EXPECT_EQ(ui(w).lstTransaction->topLevelItemCount() + ui(w).lstTrailer->topLevelItemCount(), items);
        EXPECT_TRUE(w->cmdSave->isEnabled());
    }
    core::openIndex().exec("DROP TRIGGER IF EXISTS falha");
}

// Fills the project row with distinct values, saves a new schedule and compares the stored form of
// each column, so that a side effect on a single column is found.
TEST_F(WizardReliabilityTest, ASaveChangesOnlyTheFourExportValuesOfTheProjectRow)
{
    fresh();
    // Every column of the project row holds a value of its own: blanks around texts, Nulls,
    // the sealed transfer password, both flags set.
    QStringList sets;
    QVector<QVariant> values;
    const QStringList& columns = core::ConfigColumns();
    // Starts at 1, which leaves the first column of the row as fresh() left it. Names and values
    // are added in the same order, since the placeholders are filled by position.
    for (int i = 1; i < columns.size(); ++i) {
        const QString& c = columns[i];
        sets << db::quoteIdentifier(c) + " = ?";
        if (c == "cfg_stu_import_auto" || c == "cfg_export_auto")
            values << 1;
        else if (c == "cfg_stu_pwd")
            values << core::EncryptSecret(QStringLiteral("s3nh@ de 'teste'"));
        else if (c == "cfg_proxy" || c == "cfg_stu_period" || c == "cfg_exp_period")
            values << QVariant();
        else if (c == "cfg_exp_storage_directory")
            values << destination;
        else if (c == "cfg_exp_time")
            values << QStringLiteral(" 06:45 ");
        else
            values << QStringLiteral("  %1 valor %2  ").arg(c).arg(i);
    }
    // The update has no WHERE clause and reaches every row, so it must run while the project row
    // is the only one. The two other rows are added after it.
    core::openIndex().exec("UPDATE cfg_config SET " + sets.join(", "), values);
    // This row has export values of its own, so a save that updated more than the project row
    // would change them visibly.
    core::openIndex().exec("INSERT INTO cfg_config (cfg_project_nickname, cfg_stu_pwd, cfg_exp_type, cfg_exp_time,"
                           " cfg_export_auto) VALUES ('Outro', 'xyz', 'daily', '03:00', 1)");
    core::openIndex().exec("INSERT INTO cfg_config (cfg_project_nickname) VALUES ('Terceiro')");
    // The rows were written past the configuration object, which must read them again before the
    // window relies on it. A failed reload ends the test.
    core::config().reload().orThrow();
    const QStringList before = dump("cfg_config");
    ASSERT_EQ(before.size(), 3);

    ExportWizard* w = open();
    w->cmdEditarTemplate_Click();
    w->opt_monthly->setChecked(true);
    w->cbo_period->setCurrentIndex(15);
    EXPECT_EQ(w->txt_hour->text(), " 06:45 "); // loaded whole
    // The blanks must be gone from the stored folder. The hour, which the test leaves alone, is
    // trimmed on saving as well: " 06:45 " becomes "06:45".
    w->txtPath->setText("  " + destination + "  ");
    w->cmdSave_Click();
    ASSERT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();

    const QStringList after = dump("cfg_config");
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
    const QStringList was = before[0].split('|'), now = after[0].split('|');
    ASSERT_EQ(now.size(), columns.size() + 1); // rowid first
    EXPECT_EQ(now[0], was[0]);                 // the same row, updated in place
    // The expected values are written the way quote() returns them, with their quotation marks.
    // '15' therefore also demands that the period is stored as text and not as a number.
    const QMap<QString, QString> changed = {{"cfg_exp_storage_directory", "'" + destination + "'"},
                                            {"cfg_exp_type", "'monthly'"},
                                            {"cfg_exp_period", "'15'"},
                                            {"cfg_exp_time", "'06:45'"}};
    for (int i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(columns[i].toStdString());
        // The index is shifted by one because the rowid comes first. A column missing from the map
        // falls back to its old value and so must be unchanged, down to its blanks and NULLs. This
        // needs ConfigColumns() in the table's own column order.
        EXPECT_EQ(now[i + 1], changed.value(columns[i], was[i + 1]));
    }
}

} // namespace
