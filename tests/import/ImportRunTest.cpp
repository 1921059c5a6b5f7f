/*
 * Runs whole imports in a temporary installation and checks what they leave: the result's texts,
 * the import folder, the register and history rows, and the received files. Most tests put files
 * into the reception folder and pass their paths to ImportaArquivos, some with a RecordingView
 * that notes the stages or changes the state in the middle of a run. An empty descricao means the
 * import itself went through; avisos then tell what failed afterwards, and FinishPendingImports
 * takes up the archiving left over. Two further tests cover the choice of files from a folder and
 * when a selection is enough to go on.
 */
#include "import/ImportRun.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/SchemaUpgrade.h"
#include "import/AutoExport.h"
#include "import/ImportRegister.h"
#include "import/PostImport.h"
#include "import/TqWriter.h"
#include "platform/progress/Progress.h"
#include "platform/ui/Ui.h"
#include "tests/import/ImportRunSupport.h"
#include "tests/import/TfWriterSample.h"
#include "tests/support/TqSample.h"

#include <QDateTime>
#include <QDir>
#include <functional>

using namespace qor;
namespace tq = qor::test::tq;
namespace tf = qor::test::tf;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Records what the run shows on the wizard's import step.
struct RecordingView : import::ImportRunView {
    // One list for all setters, so that the order between captions, texts and states can be
    // compared.
    QStringList events;
    // Counted apart from events, since progress calls among the stages would upset the comparison
    // of their order.
    int values = 0;
    std::function<void()> afterReading; // when the run clears the file caption
    std::function<void()> onStart;
    std::function<void()> onValue; // the writer's progress

    // Only the file name is kept, because the folder differs from run to run. The event is
    // recorded before the hook runs.
    void setArquivo(const QString& path) override
    {
        events << "arquivo:" + QFileInfo(path).fileName();
        if (path.isEmpty() && afterReading)
            afterReading();
    }
    void setDescricao(const QString& text) override { events << "descricao:" + text; }
    void setRunning(bool running) override
    {
        events << (running ? "running" : "idle");
        if (running && onStart)
            onStart();
    }
    void setAnimation(bool playing) override { events << (playing ? "animation" : "still"); }
    // The hook is called on each progress step, so one that should act once has to keep its own
    // flag.
    void setValue(int, int) override
    {
        ++values;
        if (onValue)
            onValue();
    }
};

class ImportRunTest : public test::ImportRunFixture {
protected:
    // One test sets an export hook that captures its fixture. Clearing it here, which also happens
    // after a failed ASSERT, keeps a later run from calling into a destroyed object.
    void TearDown() override
    {
        import::SetAutomaticExport(nullptr);
        ImportRunFixture::TearDown();
    }

    import::ImportSelection sampleSelection() const { import::ImportSelection s;
    s.empresa = received("EM___TQ.TXT");
    s.centroCusto = received("CU___TQ.TXT");
    s.cardMember = received("ME___TQ.TXT");
    s.transacoes = received("GA___TQ.TXT");
    return s;
}

    // Directories taking the archive names of the next few seconds.
    void squat(const QString& prefix, const QString& suffix)
{
    // Archive names carry a time to the second, so seven directories are made, from one second
    // before now to five after: at 14:30:22 they cover 14:30:21 to 14:30:27. A file cannot be
    // copied onto a name held by a directory. A run that reached its archive name later than that
    // would find it free.
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = -1; s <= 5; ++s)
        QDir(importDir).mkpath(prefix + now.addSecs(s).toString("ddMMyyyyHHmmss") + suffix);
}

QStringList sources() const
{
    // An invalid temporary directory has an empty path, which QDir takes as the working directory;
    // the check avoids listing that. QDir sorts by name by default, so tests can compare the list
    // directly.
    return reception.isValid() ? QDir(reception.path()).entryList(QDir::Files) : QStringList();
}
}; // namespace

} // namespace

TEST_F(ImportRunTest, ShowsEachStageOnTheImportStepAndEndsReleased)
{
    receiveSampleStatement();
    RecordingView view;
    const import::ImportRunResult r = ImportaArquivos(sampleSelection(), &view);
    ASSERT_EQ(r.descricao, "");
    EXPECT_EQ(import::ResultadoImportacao(r), import::kSucesso);
    EXPECT_FALSE(progress::CurrentProgress().open);
    EXPECT_GT(view.values, 0);

    // The readers also write "Salvando..." while they fill their tables; the run writes it once
    // more after clearing the file caption.
    QStringList seen = view.events;
    const QString salvando = "descricao:Salvando dados em arquivo de trabalho...";
    // Looks at the event right after the cleared caption. Were the caption never cleared, indexOf
    // would give -1, value(0) would be "running" and the comparison would fail.
    EXPECT_EQ(seen.value(seen.indexOf("arquivo:") + 1), salvando);
    seen.removeAll(salvando);
    // The files are read in the order GA, CU, ME, EM, which is not the order of the selection's
    // fields.
    const QStringList expected = {"running",
                                  "animation",
                                  "descricao:Lendo dados do arquivo...",
                                  "arquivo:GA___TQ.TXT",
                                  "arquivo:CU___TQ.TXT",
                                  "arquivo:ME___TQ.TXT",
                                  "arquivo:EM___TQ.TXT",
                                  "arquivo:",
                                  "still",
                                  "idle"};
    EXPECT_EQ(seen, expected) << view.events.join('\n').toStdString();
}

TEST_F(ImportRunTest, RefusalsLeaveEverythingInPlace)
{
    struct Case {
        const char* name;
        // Called once the sample files are in place, so it can overwrite one of them, add a
        // register row or set a hook on the view.
        std::function<void(const QString& receptionDir, RecordingView&)> arrange;
        QString text; // exact, or the start of a reading-failure text
        bool exact;
    };
    // The refusals fall at different points. First the CU file gets the date 261216 while the EM
    // file keeps 261220; then the key is registered before the run; last it is registered when the
    // file caption clears. The last case needs a second look at the register after the reading,
    // and its text differs from that of the first look.
    const QVector<Case> cases = {
        {"different reference dates",
         [](const QString& dir, RecordingView&) {
             tq::writeTqFile(dir + "/CU___TQ.TXT", "261216", {tq::CostCentre().line()});
         },
         import::kDatasDiferentes + import::kNaoInternalizados + kCrLf + import::kDicaArquivos, true},
        {"company registered before the reading",
         [](const QString&, RecordingView&) {
             import::GravaArquivoImportado("000123", "261220", "em___tq.txt",
                                           QDateTime(QDate(2026, 12, 1), QTime(9, 0)), "VemlaX.DAT");
         },
         import::kNaoConcluiu + kCrLf + kCrLf + "'O arquivo EM___TQ.TXT Já foi importado em: 01/12/2026 09:00:00'" +
             kCrLf + kCrLf + import::kDicaArquivos,
         true},
        {"registered between reading and writing",
         [](const QString&, RecordingView& view) {
             // Runs inside ImportaArquivos, from setArquivo with an empty path, and so after the
             // reading has already found the key free.
             view.afterReading = [] {
                 import::GravaArquivoImportado("000123", "261220", "EM___TQ.TXT", QDateTime::currentDateTime(),
                                               "VemlaX.DAT");
             };
         },
         import::kJaImportados + import::kNaoInternalizados, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : importFolder())
            QFile::remove(QDir(importDir).filePath(f));
        // The row of the second case would otherwise make the third one stop at the reading and
        // never reach its hook.
        core::openIndex().exec("DELETE FROM TOV_ArquivosImportados");
        // QFile::copy does not overwrite, so the CU file with the changed date would stay in place
        // for the next cases if it were not removed first.
        for (const QString& f : sources())
            QFile::remove(received(f));
        receiveSampleStatement();
        RecordingView view;
        c.arrange(reception.path(), view);

        const import::ImportRunResult r = ImportaArquivos(sampleSelection(), &view);
        EXPECT_EQ(r.descricao, c.text);
        // A refusal passes through ResultadoImportacao unchanged; only a finished import gets
        // kSucesso and its warnings.
        EXPECT_EQ(import::ResultadoImportacao(r), c.text);
        EXPECT_TRUE(importFolder().isEmpty()) << importFolder().join(',').toStdString();
        // Only the rows the cases wrote themselves.
        EXPECT_EQ(registerRows().filter("|VemlaX.DAT"), registerRows());
        EXPECT_TRUE(historyRows().isEmpty());
        EXPECT_EQ(sources().size(), 4);
        // A refused run must release the import step just as a successful one does.
        EXPECT_EQ(view.events.last(), "idle");
        EXPECT_FALSE(progress::CurrentProgress().open);
    }
}

TEST_F(ImportRunTest, WriterFailureNamesTheFileAndLine)
{
    tq::CardMember good, bad;
    bad.card = "376612345678902";
    bad.renewal = "251340"; // month 13
    tq::writeTqFile(received("EM___TQ.TXT"), "251201", {tq::Company().line()});
    tq::writeTqFile(received("CU___TQ.TXT"), "251201", {tq::CostCentre().line()});
    tq::writeTqFile(received("ME___TQ.TXT"), "251201", {good.line(), bad.line()});
    tq::writeTqFile(received("GA___TQ.TXT"), "251201", {tq::Transaction().line()});

    const import::ImportRunResult r = ImportaArquivos(sampleSelection());
    EXPECT_EQ(r.descricao, import::kNaoConcluiu + kCrLf + kCrLf + "'" + import::kErroDesconhecidoArquivo +
                               "ME___TQ.TXT linha 3'" + kCrLf + kCrLf + import::kDicaGravacao);
    // The failure comes during the writing, so nothing of an unfinished database may stay behind.
    EXPECT_TRUE(importFolder().isEmpty()) << importFolder().join(',').toStdString();
    EXPECT_TRUE(registerRows().isEmpty());
    EXPECT_TRUE(historyRows().isEmpty());
    EXPECT_EQ(sources().size(), 4);
}

TEST_F(ImportRunTest, FailedArchiveKeepsTheSourcesAndIsReported)
{
    receiveSampleStatement();
    RecordingView view;
    // The archives' names are chosen before the write; a folder takes Ga's name while it runs.
    view.onValue = [this, done = false]() mutable {
        // std::exchange returns the old flag and sets it: the first call gets false and makes the
        // folders, later ones get true and do nothing. The lambda is mutable because done is its
        // own copy.
        if (!std::exchange(done, true))
            squat("Ga", "tq.txt");
    };
    const import::ImportRunResult r = ImportaArquivos(sampleSelection(), &view);
    // A failed archive does not undo the import: descricao stays empty and the register row
    // remains, so the trouble is told only as a warning.
    ASSERT_EQ(r.descricao, "");
    ASSERT_EQ(r.avisos.size(), 1);
    EXPECT_TRUE(r.avisos[0].startsWith("Os arquivos importados não puderam ser arquivados"))
        << r.avisos[0].toStdString();
    EXPECT_TRUE(
        import::ResultadoImportacao(r).startsWith(import::kSucesso + kCrLf + kCrLf + "Aviso: Os arquivos importados"));
    // All four files stay although only Ga's name is blocked; received files are not removed one
    // by one as their copies succeed.
    EXPECT_EQ(sources().size(), 4);
    EXPECT_EQ(registerRows().size(), 1);
    // The history rows wait with the record until every archive is there, and so does each start.
    EXPECT_TRUE(historyRows().isEmpty());
    // The folders still hold Ga's name, so this attempt reports the failure again and leaves the
    // received files where they are.
    EXPECT_EQ(import::FinishPendingImports().size(), 1);
    EXPECT_EQ(sources().size(), 4);

    // Once Ga's name is free the next start copies it, removes the received files and writes the
    // rows, each naming its archive.
    for (const QString& d : QDir(importDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QDir(QDir(importDir).filePath(d)).removeRecursively();
    EXPECT_EQ(import::FinishPendingImports(), QStringList());
    EXPECT_TRUE(sources().isEmpty());
    const QStringList named = rows("SELECT NomeArquivo FROM VemlaHistory ORDER BY rowid");
    ASSERT_EQ(named.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // The history must name archives that really exist as files, with the rows in the order
        // Em, Cu, Me, Ga.
        EXPECT_TRUE(QFileInfo(QDir(importDir).filePath(named[i])).isFile()) << named[i].toStdString();
        EXPECT_TRUE(named[i].startsWith(QStringList({"Em", "Cu", "Me", "Ga"})[i])) << named[i].toStdString();
    }

    // TF: the archive's name is chosen before the commit; a folder standing there when the copy
    // comes makes it fail, and the file stays where it was picked.
    configure(reception.path(), true);
    import::SetAutomaticExport([this] { squat("TF_", ".txt");
});
import::ImportSelection s;
// Only tf is filled, so this is a TF run. The second configure call turned on the automatic
// export, and the hook set above takes the names in the middle of the run.
s.tf = tf::writeTf(received("TF___.TXT"), tf::Account(), {tf::Spend().line()});
const import::ImportRunResult t = ImportaArquivos(s);
ASSERT_EQ(t.descricao, "");
ASSERT_EQ(t.avisos.size(), 1);
EXPECT_TRUE(t.avisos[0].contains("continuam na pasta de origem")) << t.avisos[0].toStdString();
EXPECT_TRUE(QFile::exists(s.tf));
// As with TQ files, the database is kept even though the copy failed.
EXPECT_EQ(importFolder("*_TF.DAT").size(), 1);
}

TEST_F(ImportRunTest, TfRunUsesItsOwnKeyArchivesTheFileAndLeavesTqFilesAlone)
{
    receiveSampleStatement();
    const import::ImportRunResult tq = ImportaArquivos(sampleSelection());
    ASSERT_EQ(tq.descricao, "");
    ASSERT_EQ(tq.key.numeroCia, "000123");

    // A run whose reading fails leaves no key of the earlier run behind.
    import::ImportSelection missing;
    missing.tf = received("TF_FALTANDO.TXT");
    const import::ImportRunResult failed = ImportaArquivos(missing);
    EXPECT_TRUE(failed.descricao.startsWith(import::kNaoConcluiu));
    EXPECT_EQ(failed.key.numeroCia, "");
    EXPECT_EQ(failed.key.dataArquivo, "");

    receiveSampleStatement(); // the TQ boxes name files that must stay untouched
    import::ImportSelection s = sampleSelection();
    // With the TF path and the four TQ paths all filled, the run imports the TF file alone.
    s.tf = tf::writeTf(received("TF___.TXT"), tf::Account(), {tf::Spend().line()});
    // Read before the run, because the received file is gone afterwards.
    const QByteArray bytes = test::readFile(s.tf);
    // Here the folders exist before the name is chosen, so the choice steps past them. In
    // FailedArchiveKeepsTheSourcesAndIsReported they appear after it, and the copy fails.
    squat("TF_", ".txt"); // names taken: the copy goes to the next free second
    const QStringList history = historyRows();
    const import::ImportRunResult r = import::ImportaArquivos(s);
    ASSERT_EQ(r.descricao, "");
    const QString database = QFileInfo(r.databasePath).fileName();
    EXPECT_TRUE(database.endsWith("250131_TF.DAT"));
    // The key is TF, the ten digits 0000000456 and the date 20250131. The prefix keeps it apart
    // from TQ keys such as 000123261220. The database name carries the same date with a two-digit
    // year, 250131.
    EXPECT_EQ(registerRows().last(), "TF000000045620250131|TF___.TXT|" + database);
    // A TF run adds a register row but no history row.
    EXPECT_EQ(historyRows(), history);
    // importFolder lists files only, so the folders made by squat do not count although their
    // names match the pattern.
    const QStringList archived = importFolder("TF_*.txt");
    ASSERT_EQ(archived.size(), 1);
    // The exact second is unknown, so the length stands in for the format: TF_, fourteen digits
    // and .txt make 21 characters.
    EXPECT_EQ(archived[0].size(), QStringLiteral("TF_05012025143022.txt").size());
    EXPECT_EQ(test::readFile(QDir(importDir).filePath(archived[0])), bytes);
    EXPECT_FALSE(QFile::exists(s.tf));
    EXPECT_EQ(sources(), QStringList({"CU___TQ.TXT", "EM___TQ.TXT", "GA___TQ.TXT", "ME___TQ.TXT"}));
}

TEST(ImportSelectionTest, AutomaticSelectionFromTheReceptionFolder)
{
    QTemporaryDir dir;
    // Empties the shared folder and writes the case's files. Their content is a mere "x", as the
    // selection goes by names.
    const auto reset = [&](const QStringList& files) {
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(f));
        for (const QString& f : files)
            test::writeFile(dir.filePath(f), "x");
    };
    struct Case {
        const char* name;
        QString folder;
        // Written to the temporary folder even when the case searches elsewhere, as the blank and
        // the missing folder do.
        QStringList files;
        bool usable;
        // An empty entry means the box stays unfilled. Cases that are not usable leave this list
        // empty, since the loop stops at the flag for them.
        QStringList boxes; // TF, EM, CU, ME, GA file names
    };
    const QString all = dir.path();
    const QVector<Case> cases = {
        {"blank setting: the root folder is never searched", "  ", {"EM___TQ.TXT"}, false, {}},
        {"missing folder", all + "/nenhuma", {"EM___TQ.TXT"}, false, {}},
        {"no text file", all, {"EM___TQ.DAT"}, false, {}},
        {"an LW file besides TQ files", all, {"EM___TQ.TXT", "CU___TQ.TXT", "LW4410.txt"}, false, {}},
        {"the four TQ files",
         all,
         {"EM___TQ.TXT", "CU___TQ.TXT", "ME___TQ.TXT", "GA___TQ.TXT"},
         true,
         {"", "EM___TQ.TXT", "CU___TQ.TXT", "ME___TQ.TXT", "GA___TQ.TXT"}},
        {"TF and TQ files, first name of each, any letter case",
         all,
         {"TF___.TXT", "em_2.txt", "EM_1.TXT", "cu.Txt", "ME.txt"},
         true,
         {"TF___.TXT", "EM_1.TXT", "cu.Txt", "ME.txt", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset(c.files);
        const import::AutoSelection s = import::SelecionaArquivosRecebidos(c.folder);
        EXPECT_EQ(s.usable, c.usable);
        if (!c.usable)
            continue;
        const QStringList boxes = {s.files.tf, s.files.empresa, s.files.centroCusto, s.files.cardMember,
                                   s.files.transacoes};
        QStringList names;
        for (const QString& b : boxes)
            names << QFileInfo(b).fileName();
        // In the last case em_2.txt is written before EM_1.TXT, yet EM_1.TXT gets the box because
        // its name sorts first. No GA file is there, and the selection is usable all the same.
        EXPECT_EQ(names, c.boxes);
        // Only file names were compared above; this makes sure that the boxes hold full paths.
        EXPECT_TRUE(s.files.empresa.startsWith(dir.path()));
    }
}

TEST(ImportSelectionTest, NextNeedsTheFourTqFilesOrATfFile)
{
    struct Case {
        import::ImportSelection s;
        bool next;
    };
    // The values go by position: the four TQ paths, then TF, then LW. Blanks fill a TQ box but not
    // the TF box, three TQ files are too few, and an LW file alone is not enough.
    const QVector<Case> cases = {
        {{"a", "b", "c", "d", "", ""}, true}, {{" ", " ", " ", " ", "", ""}, true}, // blanks count as filled
        {{"a", "b", "c", "", "", ""}, false}, {{"", "", "", "", "/r/TF___.TXT", ""}, true},
        {{"", "", "", "", "   ", ""}, false}, {{"", "", "", "", "", "/r/LW.txt"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(import::HabilitaBtnProximo(c.s), c.next) << c.s.empresa.toStdString() << "/" << c.s.tf.toStdString();
}

TEST_F(ImportRunTest, AnEarlierVersionsRecordIsFinishedAsItsSteps)
{
    const QString source = test::writeFile(received("GA___TQ.TXT"), "DADOS");
    const QString target = QDir(importDir).filePath("Ga01012024100000tq.txt");
    // The record has archives and history as fields instead of a list of steps. Passing both paths
    // in one arg call keeps a percent sign in the first from being taken as a placeholder for the
    // second.
    core::openIndex().exec("INSERT INTO qor_pending (routine, work) VALUES ('import', ?)",
                           {QString(R"({"archives":[{"source":"%1","target":"%2"}],"database":"Vemla001.DAT",)"
                                    R"("history":{"due":"2024-02-10","momento":"2024-01-01T10:00:00","lines":3}})")
                                .arg(source, target)});
    // Left as it is by a recovery; the schema upgrade of the next start makes it a record of steps.
    EXPECT_EQ(import::FinishPendingImports(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(target));
    // Has to run between the two recoveries: the first leaves the old record alone without
    // reporting it, and only the converted record is carried out by the second.
    core::VerificaEstruturaBanco(core::shippedIndexPath(), core::indexDbPath(), core::indexKey());
    EXPECT_EQ(import::FinishPendingImports(), QStringList());
    EXPECT_EQ(test::readFile(target), "DADOS");
    EXPECT_FALSE(QFileInfo::exists(source));
    // The row is built from the record alone: the name of the target file, the database and the 3
    // given as lines.
    EXPECT_EQ(rows("SELECT NomeArquivo || '/' || NomeArquivoGerado || '/' || QuantidadeRegistros FROM VemlaHistory"),
              QStringList{"Ga01012024100000tq.txt/Vemla001.DAT/3"});
    // The finished record is deleted, so a later start does not repeat its steps.
    EXPECT_EQ(rows("SELECT count(*) FROM qor_pending"), QStringList{"0"});
}
