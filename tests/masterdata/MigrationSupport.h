/*
 * Provides both ends of a migration and the means to compare them. MigrationTest builds the
 * current installation once, keeps a pristine copy of its index database and puts that copy back
 * before each test, while OldInstall writes the source into a temporary folder of its own. A test
 * takes snapshot() before and after a run to see what changed. StepRecording installs its recorder
 * as the progress view, so it must exist before the run whose steps are wanted.
 */
#pragma once
// What the tests of the limit import and the migration share: an installation per test, an older
// installation (its index database keyed or plain, its folder of imported files), snapshots of
// the tables a migration touches and a recorder of the progress window.
#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/Session.h"
#include "masterdata/Migration.h"
#include "platform/db/Database.h"
#include "platform/paths/Paths.h"
#include "platform/progress/Progress.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace qor::test {

// Every row of a query, cells joined by ",", rows by "|"; Null reads NULL.
inline QString dump(const db::Database& d, const QString& sql, const db::Params& params = {})
{
    return queryLines(d, sql, ',', QStringLiteral("NULL"), params).join('|');
}

inline QString dumpIndex(const QString& sql, const db::Params& params = {})
{
    // A fresh connection for each call shows the committed state, not what an open transaction
    // still holds.
    return dump(core::openIndex(db::Mode::ReadOnly), sql, params);
}

// Taken before and after a run, the hash shows whether a single byte of the file has changed.
inline QByteArray sha(const QString& path)
{
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
}

// Each advance of the progress window: its texts at that moment and the value reached.
struct ProgressStep {
    QString status, file;
    int value = 0, maximum = 0;
    // Compares all four members, so whole lists of steps can be checked with one EXPECT_EQ.
    bool operator==(const ProgressStep&) const = default;
};
inline void PrintTo(const ProgressStep& s, std::ostream* os)
{
    *os << '{' << s.status.toStdString() << " / " << s.file.toStdString() << " " << s.value << '/' << s.maximum << '}';
}

// Status and file name arrive through separate calls; yield() joins the latest of both with the
// counter values into one step. A text that is not set again stays and shows up in the next step
// too.
struct StepRecorder : progress::ProgressView {
    QString status, file;
    QVector<ProgressStep> steps;
    int opens = 0, closes = 0;
    std::function<void()> onStep; // runs at every advance, as the windows would

    void opened() override
    {
        // Only the texts are cleared. The steps stay, so a second opening adds to the same list.
        ++opens;
        status.clear();
        file.clear();
    }
    void closed() override { ++closes; }
    void showValue(const progress::ProgressState&) override {}
    void setCaption(const QString&) override {}
    void setStatus(const QString& text) override { status = text; }
    void setFile(const QString& text) override { file = text; }
    void setLetter(int, const QString&) override {}
    void toFront() override {}
    void yield() override
    {
        // The step is stored before onStep runs, so the callback already finds it at the end of
        // the list.
        steps.push_back({status, file, progress::CurrentProgress().value, progress::CurrentProgress().maximum});
        if (onStep)
            onStep();
    }
    void holdComplete() override {}
};

class StepRecording {
public:
    StepRecording()
    {
        // Finishing comes before the change of view, so whatever it triggers goes to the previous
        // view and is not counted by this recorder.
        progress::FinalizarProgressBar();
        progress::SetProgressView(&view);
    }
    ~StepRecording()
    {
        // Here the view is still alive to receive the finish; after that it must be detached,
        // because the member is destroyed next and the pointer would dangle.
        progress::FinalizarProgressBar();
        progress::SetProgressView(nullptr);
    }
    // The progress code holds the address of `view` inside this object. A copy would detach that
    // view as soon as the copy was destroyed.
    StepRecording(const StepRecording&) = delete;
    StepRecording& operator=(const StepRecording&) = delete;
    StepRecorder view;
};

// An older installation in a temporary folder: BD/VemlaIndex.DAT built from the index schema,
// keyed with this installation's index key or plain, and its folder of imported files.
class OldInstall {
public:
    explicit OldInstall(bool keyed, const std::function<void(db::Database&)>& change = {}) : keyed_(keyed)
    {
        // SQLite creates a missing file but not a missing folder, so both folders are made first.
        QDir().mkpath(dir_.path() + "/BD");
        QDir().mkpath(folder());
        db::Database d = db::Database::open(index(), keyed ? core::indexKey() : db::Key(), db::Mode::Create);
        d.begin();
        d.execScript(QString::fromUtf8(readFile(QStringLiteral(QOR_SOURCE_DIR "/schema/index.sql"))));
        // The rows are picked for what should happen to them: blanks around a text to be trimmed,
        // doubled apostrophes that store a single one, Nulls, and high keys such as 40 and 33 that
        // are to be renumbered. Inserts without a column list depend on the column order in
        // index.sql.
        d.execScript(QStringLiteral(
            "INSERT INTO AIM_ArquivosImportados VALUES (1, '2019-01-02 00:00:00', 'ARQ001.TXT', NULL);"
            "INSERT INTO VemlaUser VALUES ('111', 'Administrador antigo', 'hash-antigo');"
            "INSERT INTO VemlaUser VALUES ('ana', '  Caixa d''Água  ', NULL);"
            "INSERT INTO TOV_ArquivosImportados VALUES ('0001', '2019-01-02 10:00:00', 'a.txt', NULL, 'TQ', "
            "'Vemla001.DAT');"
            "INSERT INTO TOV_Industria VALUES (5812, ' Restaurantes ', 1, 0);"
            "INSERT INTO Vidariziz (CMR_NumComp, CMR_NumCartaoGasto, CMR_NomePortador, CMR_Cancel, CMR_DtGeracao,"
            " CMR_DataExpurgo) VALUES (7, 376412345678901, 'D''ÁVILA', 0, '2019-01-02 00:00:00', NULL);"
            "INSERT INTO bkp_bkp VALUES (40, 'Vidariziz', '2019-01-03 01:00:00', '2019-01-03 01:05:00');"
            "INSERT INTO cff_config_files VALUES (7, 'Vidariziz', 'remoto*.txt', 'local.txt');"
            "INSERT INTO cfg_config (cfg_project_nickname, cfg_corporate_import_directory, cfg_stu_time)"
            " VALUES ('Vidariziz', '/antiga/importados', '08:30');"
            "INSERT INTO sch_scheduler VALUES (33, 'Vidariziz', '2019-01-01 07:00:00', NULL);"
            "INSERT INTO stu_logs (id, project_nickname, file_seq, file_name, memo) VALUES"
            " (12, 'Vidariziz', 3, 'downloader0003', 'Transferência Concluída');"
            "INSERT INTO stu_stu VALUES (21, 'Vidariziz', '2019-01-03 08:30:00', '2019-01-03 08:31:00');"));
        // The callback works on the filled tables inside the open transaction and must leave it
        // open, because the commit follows here.
        if (change)
            change(d);
        d.commit();
        d.close();
        // Statement databases and card files are copied unopened; hidden files and others stay.
        writeFile(folder() + "/Vemla001.DAT", "statement 1");
        // Two of the names differ in letter case from their neighbours, and copied() still lists
        // them: the case of a name must not decide whether it is taken.
        writeFile(folder() + "/vemla002.dat", QByteArray(200000, 'x'));
        writeFile(folder() + "/0001tq.txt", "cards 1");
        writeFile(folder() + "/0002TQ.TXT", "cards 2");
        writeFile(folder() + "/.Vemla009.DAT", "hidden");
        writeFile(folder() + "/outro.txt", "other");
        // A folder bearing the name of a statement database. It is missing from copied(), since
        // only files are to be taken.
        QDir().mkpath(folder() + "/Vemla003.DAT");
    }
    QString index() const { return dir_.path() + "/BD/VemlaIndex.DAT"; }
    QString folder() const { return dir_.path() + "/IMPORTADOS"; }
    bool keyed() const { return keyed_; }
    // The files a migration copies, in the order it copies them.
    static QStringList copied() { return {"Vemla001.DAT", "vemla002.dat", "0001tq.txt", "0002TQ.TXT"}; }

private:
    // The folder is deleted together with this object, so the paths from index() and folder() are
    // good only while it lives. It also makes OldInstall impossible to copy.
    QTemporaryDir dir_;
    bool keyed_;
};

class MigrationTest : public UiTest {
protected:
    // One installation for the suite; each test starts from the same index database.
    static void SetUpTestSuite()
    {
        install() = std::make_unique<TempInstall>();
        const QString importDir = install()->app() + "/Importados";
        db::Database index = core::openIndex();
        index.exec(QStringLiteral("INSERT INTO cfg_config (cfg_project_nickname, cfg_corporate_import_directory)"
                                  " VALUES ('Vidariziz', ?)"),
                   {importDir});
        // AIM_ArquivosImportados gets no row, because a row there makes a migration refuse to run.
        // The seeded rows of the counter tables take number 1, so one migrated row is expected as
        // number 2.
        index.execScript(QStringLiteral(
            "BEGIN;"
            "INSERT INTO TOV_Industria VALUES (1, 'Atual', 0, 0);"
            "INSERT INTO Vidariziz (CMR_NumCartaoGasto, CMR_NomePortador) VALUES (111, 'ATUAL');"
            "INSERT INTO TOV_ArquivosImportados (TOV_NrCia, TOV_NomeArq) VALUES ('9', 'atual.txt');"
            "INSERT INTO bkp_bkp (bkp_project_nickname, bkp_start) VALUES ('Vidariziz', '2026-01-01 01:00:00');"
            "INSERT INTO cff_config_files (cff_project_nickname, cff_stu_file_name) VALUES ('Vidariziz', 'x');"
            "INSERT INTO sch_scheduler (sch_project_nickname) VALUES ('Vidariziz');"
            "INSERT INTO stu_logs (project_nickname, file_seq, file_name) VALUES ('Vidariziz', 1, 'downloader0001');"
            "INSERT INTO stu_stu (stu_project_nickname) VALUES ('Vidariziz');"
            "INSERT INTO Employee VALUES (376400000000001, 'ATUAL', 'A', 'a@b.com', 100);"
            "COMMIT;"));
        // Closed before the copy, so that the file holds everything written above.
        index.close();
        QFile::remove(pristine());
        QFile::copy(core::indexDbPath(), pristine());
    }
    static void TearDownTestSuite() { install().reset(); }

    void SetUp() override
    {
        UiTest::SetUp();
        platform::setInstallation(install()->app());
        core::session().reset();
        QFile::remove(core::indexDbPath());
        // Without the pristine index no later check would mean anything, so a failed copy ends the
        // test here.
        ASSERT_TRUE(QFile::copy(pristine(), core::indexDbPath()));
        importDir = install()->app() + "/Importados";
        // One test puts a plain file where the folder belongs, so both forms are removed: this
        // call deals with a file, the next one with a folder.
        QFile::remove(importDir);
        QDir(importDir).removeRecursively();
        QDir().mkpath(importDir);
        // The process works with the row of the index it starts with.
        core::config().set({});
        // Reading again must come after the index was put back. A migration can replace the
        // configuration row, and the row of the previous test would otherwise still be in use.
        core::config().reload().orThrow();
    }
    void TearDown() override
    {
        test::setImportDirectory({});
        UiTest::TearDown();
    }

    static QString accessCode() { return settings::installationSecret(settings::kMigrationAccessCode); }

    static QString table(const QString& name)
    {
        // Ordering by rowid gives the rows a fixed order, which makes two dumps comparable as
        // plain strings.
        return dumpIndex(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(db::quoteIdentifier(name)));
    }
    // Every table a migration may touch, and one it never does.
    static QString snapshot()
    {
        QStringList out;
        // The list for a keyed source is the longer one. Using it for a plain source too shows
        // that the remaining tables were left alone.
        for (const QString& t : masterdata::MigratedTables(true))
            out << t + ": " + table(t);
        out << "Employee: " + table("Employee");
        return out.join('\n');
    }
    static QString integrity()
    {
        // SQLite answers with the single row "ok" when it finds no damage.
        return core::openIndex(db::Mode::ReadOnly).scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    }
    QStringList importedFiles() const
    {
        // Hidden and system entries are included, so a leftover copy under a dot name would be
        // noticed. The result is sorted by name, not in the order of copying.
        return QDir(importDir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    QString importDir;

private:
    static QString pristine() { return install()->app() + "/VemlaIndex.pristine"; }
    static std::unique_ptr<TempInstall>& install()
    {
        // Null before SetUpTestSuite and after TearDownTestSuite; pristine() dereferences it and
        // can be called only in between.
        static std::unique_ptr<TempInstall> p;
        return p;
    }
};

} // namespace qor::test
