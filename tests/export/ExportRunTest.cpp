// The layout export run: sections written byte for byte, marks, run rows, re-export, the checks
// and every failure leaving the old file, the marks and the run's end as they were.
#include "export/ExportRun.h"
#include "core/Databases.h"
#include "core/PendingWork.h"
#include "export/ExportRoutines.h"
#include "import/AutoExport.h"
#include "import/StatementReaders.h"
#include "import/TfWriter.h"
#include "platform/progress/Progress.h"
#include "tests/export/ExportFixtures.h"
#include "tests/import/TfWriterSample.h"
#include "tests/support/XlsxReadBack.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimer>

using namespace qor;
using namespace qor::test;
using exporting::ExportStatus;

namespace {

const QString kConcluida = QStringLiteral("Exportação concluída");
const QString kNumero = QStringLiteral("número");

// The width counts characters, not UTF-8 bytes, so "JOSÉ DA SILVA" gets seven blanks at size 20. A
// text longer than the size is left whole, not cut.
QString pad(const char* text, int size)
{
    return QString::fromUtf8(text).leftJustified(size);
}

// Records the texts the progress window receives, and the bar's value under each status.
class ProgressRecorder : public progress::ProgressView {
public:
    // The view is a global pointer, set here and cleared in the destructor so that it does not
    // outlive this object. The destructor sets null rather than the view before it, so two
    // recorders must not overlap.
    ProgressRecorder() { progress::SetProgressView(this); }
    ~ProgressRecorder() override { progress::SetProgressView(nullptr); }
    QStringList statuses, files;
    // "status: first value-last value" while the status was shown; "(closed)" and "(opened)".
    QStringList bar;
    int openings = 0;
    void opened() override
    {
        ++openings;
        bar << "(opened)";
    }
    void closed() override { bar << "(closed)"; }
    void showValue(const progress::ProgressState& s) override
    {
        const QString v = QString::number(s.value) + '/' + QString::number(s.maximum);
        // The first value after an opening or closing starts an entry with "-" in place of a
        // status. Later values replace what follows the last hyphen: "Iniciando Processo: 0/9-0/9"
        // with the value 1/9 becomes "Iniciando Processo: 0/9-1/9".
        if (bar.isEmpty() || bar.last().startsWith('('))
            bar << "-: " + v + '-' + v;
        else
            bar.last() = bar.last().section('-', 0, -2) + '-' + v;
    }
    void setCaption(const QString&) override {}
    void setStatus(const QString& t) override
    {
        statuses << t;
        // A status arrives without the bar's value, so it is read from the shared progress state.
        // The entry begins as a range of one value, which showValue() then stretches.
        const progress::ProgressState& s = progress::CurrentProgress();
        const QString v = QString::number(s.value) + '/' + QString::number(s.maximum);
        bar << t + ": " + v + '-' + v;
    }
    void setFile(const QString& t) override { files << t; }
    void setLetter(int, const QString&) override {}
    void toFront() override {}
    void yield() override {}
    void holdComplete() override {}
};

// The common ground of the run tests: one statement with eight transactions, a text layout stored
// under the default name, and two currency rules. Tests either use it as it is or store a changed
// copy of layout() under another name.
class ExportRunTest : public ExportInstall {
protected:
    // The same field object goes into the layout and into the rules, so that a rule is stored for
    // exactly the field the layout prints.
    Field currency = column("TRA_Transacao", "TRA_CodMoeda", 3, kNumero);
    QString st;
    // Card numbers have fifteen digits and do not fit in 32 bits.
    qint64 cardA = 376600003211001, cardB = 376600003211002, cardC = 376600003211003;

    void SetUp() override
    {
        // The base comes first: the statement, the layout and the rules below are stored in the
        // installation it sets up.
        ExportInstall::SetUp();
        currency.alias = "(CFG) Tipo da Moeda";
        currency.description = "Tipo da Moeda (0-Real 1-Dolar)";
        st = statement();
        card(st, 321, QString::fromUtf8("DEMONSTRAÇÃO COMERCIAL"), cardA, QString::fromUtf8("JOSÉ DA SILVA"));
        card(st, 321, QString::fromUtf8("DEMONSTRAÇÃO COMERCIAL"), cardB, QString::fromUtf8("ANA PAULA D'ÁVILA"));
        card(st, 205, "EMPRESA DOIS LTDA", cardC, QString::fromUtf8("ŁUKASZ NOWAK"));
        // Amounts are in hundredths, so 18990 is printed as 189.90. Of the eight rows, the first,
        // second, third and seventh are exported by a normal run; the others each fail one
        // condition. Tests rely on this order, since marks() lists the rows one by one.
        spend(st, cardA, 0, "2024-03-05", "+", 18990, 7, false, "POSTO CENTRAL");
        spend(st, cardA, 1, "2024-03-01", "-", 4500, 5);
        spend(st, cardB, 0, "2024-03-12", "+", 123456789, 4);
        spend(st, cardB, 0, "2024-03-13", "+", 0, 4);     // zero amount
        spend(st, cardB, 2, "2024-03-14", "+", 990, 4);   // another currency
        spend(st, cardA, 0, "2024-03-15", "+", 5000, 11); // a spending type the export leaves out
        spend(st, cardC, 0, "2024-02-28", "+", 7, 3);
        spend(st, cardA, 0, "2024-03-02", "+", 100, 5, true); // exported before
        store(layout());
        // The rules turn the currency number in the record into a code: 0 prints BRL and 1 prints
        // USD. A layout stored under another name does not get them.
        rule("Padrão", currency, "0", "BRL");
        rule("Padrão", currency, "1", "USD");
    }

    // Between them the three sections hold constants, table columns and run-time values, with
    // text, number, date and money types. The failure cases change this layout by position, such
    // as trailer[2] for the record total, so a field moved here changes what they test.
    StoredLayout layout() const
    {
        StoredLayout l;
        l.header = {freeField("H", 1), column("EMP_Empresa", "EMP_NumComp", 4, kNumero),
                    column("EMP_Empresa", "EMP_NomeComp", 30, "texto"), runTime("Date", 10, "data"),
                    runTime("Sequenciaregistro", 6, kNumero)};
        l.transaction = {runTime("AutoNumber", 6, kNumero),
                         column("CMR_CardMember", "CMR_NomePortador", 20, "texto"),
                         column("TRA_Transacao", "TRA_DtTransa", 10, "data"),
                         currency,
                         column("TRA_Transacao", "TRA_SinalTransa", 1, "texto"),
                         column("TRA_Transacao", "TRA_ValTransa", 17, "moeda"),
                         freeField("X", 3)};
        l.trailer = {freeField("T", 1),
                     runTime("Sequenciaregistro", 6, kNumero),
                     runTime("TotReg", 10, kNumero),
                     runTime("TotalTransEXP", 15, kNumero),
                     runTime("Periodo_DE", 10, "data"),
                     runTime("Periodo_ATE", 10, "data")};
        return l;
    }

    // The line end goes between the lines, not after the last one. A list that ends with an empty
    // string therefore describes a file whose last line is closed by CR LF.
    static QByteArray bytes(const QStringList& lines) { return import::cp1252::encode(lines.join("\r\n")); }

    QByteArray expected() const
    {
        // The header takes company 0205, the lower of the two numbers. Records follow the holder's
        // name, and José's two stay in stored order, 5 March before 1 March. The total nets the
        // signs: 123456789 + 18990 - 4500 + 7 = 123471286, printed as 1,234,712.86 with dollars
        // and reais added together. The trailer's sequence is 5, one past the four records, and
        // the period runs from the earliest date to the latest, not from first record to last.
        return bytes({"H0205" + pad("EMPRESA DOIS LTDA", 30) + "05042024  000001",
                      "1" + pad("ANA PAULA D'ÁVILA", 20) + "12032024  BRLD000001,234,567.89X  ",
                      "2" + pad("JOSÉ DA SILVA", 20) + "05032024  BRLD00000000000189.90X  ",
                      "3" + pad("JOSÉ DA SILVA", 20) + "01032024  USDC00000000000045.00X  ",
                      "4" + pad("ŁUKASZ NOWAK", 20) + "28022024  BRLD00000000000000.07X  ",
                      "T5"
                      "0000000004"
                      "0001,234,712.86"
                      "28022024  "
                      "12032024  ",
                      QString()});
    }

    exporting::ExportResult run(const exporting::ExportRequest& r) { return exporting::ExportNow(r); }
};

TEST_F(ExportRunTest, WritesHeaderRecordsAndTrailerByteForByte)
{
    ProgressRecorder progress;
    const auto r = run(request(st));
    ASSERT_EQ(r.status, ExportStatus::Completed) << shown().join('\n').toStdString();
    EXPECT_EQ(r.records, 4);
    EXPECT_EQ(r.file, output());
    const QByteArray written = readFile(output());
    EXPECT_EQ(written, expected());
    EXPECT_TRUE(written.contains("\xC9") && written.contains("4?UKASZ")); // Windows-1252, "?" for what it lacks
    EXPECT_EQ(marks(st), QStringList(8, "1")); // every row of the statement, also those never selected
    EXPECT_EQ(runs(), QStringList{"start/end"});
    EXPECT_EQ(shown(), QStringList{kConcluida});
    // Listing hidden files as well shows that the temporary file is gone once the run has
    // completed.
    EXPECT_EQ(QDir(destination).entryList(QDir::Files | QDir::Hidden), QStringList{"saida.txt"});
    // The 2 goes with the statement's two companies, 321 and 205; a statement of one company shows
    // 1/1. The stages still come just once, because one file holds both companies.
    EXPECT_EQ(progress.statuses,
              QStringList({"Iniciando Processo", QString::fromUtf8("Gerando Transações 1/2"), "Gerando Header 1/2",
                           "Gerando Trailer 1/2", "Gravando Arquivo Texto 1/2", "Finalizado"}));
    EXPECT_FALSE(exporting::ExportRunState().erroExportacao);
}

TEST_F(ExportRunTest, TheBarMovesWithEachStageAndTheWindowStaysOpenToTheEnd)
{
    // One company: the stages once, three records.
    const QString one = statement(2);
    card(one, 321, "UMA", cardA, "ANA");
    for (int day = 1; day <= 3; ++day)
        spend(one, cardA, 0, QString("2024-03-0%1").arg(day), "+", 100 * day);
    ProgressRecorder progress;
    ASSERT_EQ(run(request(one)).status, ExportStatus::Completed) << shown().join('\n').toStdString();
    EXPECT_EQ(progress.openings, 1);
    // With three records the transactions take four of the nine steps, 1/9 to 5/9, and the other
    // stages take one each. A stage begins at the value where the one before it ended, and a
    // single "(opened)" with "(closed)" last shows that the window was not closed in between.
    EXPECT_EQ(progress.bar, QStringList({"(opened)", "-: 0/9-0/9", "Iniciando Processo: 0/9-1/9",
                                         QString::fromUtf8("Gerando Transações 1/1: 1/9-5/9"),
                                         "Gerando Header 1/1: 5/9-6/9", "Gerando Trailer 1/1: 6/9-7/9",
                                         "Gravando Arquivo Texto 1/1: 7/9-8/9", "Finalizado: 8/9-9/9", "(closed)"}));
}

TEST_F(ExportRunTest, SecondRunFindsNothingAndReExportTakesEveryTransaction)
{
    ASSERT_EQ(run(request(st)).status, ExportStatus::Completed);
    // Messages pile up across runs, so the first run's one is dropped here to leave the second
    // run's alone for the check below.
    ui::testing::clear();
    {
        // The block ends the recorder before the re-export, which runs without a view.
        ProgressRecorder progress;
        EXPECT_EQ(run(request(st)).status, ExportStatus::Empty);
        EXPECT_TRUE(progress.statuses.contains(QString::fromUtf8("NÃO HÁ TRANSAÇÕES PARA EXPORTAR")));
        EXPECT_TRUE(progress.files.contains(QString::fromUtf8("Nenhum arquivo gerado! TENTE NOVAMENTE MAIS TARDE.")));
    }
    EXPECT_EQ(readFile(output()), expected()); // no file written
    EXPECT_EQ(shown(), QStringList{kConcluida});
    // A run with nothing to export is still a finished one: it gets its own row with an end.
    EXPECT_EQ(runs(), QStringList({"start/end", "start/end"}));

    auto again = request(st);
    again.reExport = true;
    const auto r = run(again);
    ASSERT_EQ(r.status, ExportStatus::Completed);
    // Re-export lifts just the condition on the mark. The zero amount, the third currency and the
    // left-out spending type still keep three of the eight rows out.
    EXPECT_EQ(r.records, 5); // the one exported before the first run too
    const QList<QByteArray> lines = readFile(output()).split('\n');
    // Eight pieces: the header, five records, the trailer, and the empty piece after the last line
    // feed.
    ASSERT_EQ(lines.size(), 8);
    // The comparison stops at "JOS" because the É that follows is one byte in the file but two in
    // a UTF-8 literal. The new fourth record is the row of 2 March, 100 hundredths or 1.00.
    EXPECT_TRUE(lines[4].startsWith("4JOS") && lines[4].contains("02032024") && lines[4].contains("1.00X"));
    EXPECT_TRUE(lines[6].startsWith("T6000000000500"));
    EXPECT_EQ(marks(st), QStringList(8, "1"));
}

// The cases share one statement and one old target file. After each failure the old file, the
// marks and the folder must be as before, and the run row must exist without an end. An error
// message alone would not prove that.
TEST_F(ExportRunTest, EachFailureLeavesTheOldFileTheMarksAndTheRunEnd)
{
    struct Case {
        const char* name;
        std::function<void(exporting::ExportRequest&)> prepare;
        QString message; // start of the message shown
        // The value expected in erroExportacao after the run. Trouble with the folder or the
        // target leaves it false, and so does the rule without a condition, although that is a
        // fault of the layout's data too.
        bool sectionFault = false;
    };
    const QString layoutFault =
        QString::fromUtf8("Erro ao Salvar Arquivo. Campo do Layout Inconsistente com o Tipo de Dado [SaveFile].\r\n");
    const Case cases[] = {
        {"a file where the folder is expected",
         [&](exporting::ExportRequest& r) { r.folder = writeFile(destinationRoot.filePath("arquivo"), "x"); },
         "Erro ao Salvar Arquivo [SaveFile].\r\n76 - Caminho não encontrado"},
        {"a missing folder", [&](exporting::ExportRequest& r) { r.folder = destination + "/falta"; },
         "Erro ao Salvar Arquivo [SaveFile].\r\n76 - Caminho não encontrado"},
        {"Date twice in the header",
         [&](exporting::ExportRequest&) {
             StoredLayout l = layout();
             l.name = "Dupla";
             // The second "Date" gives the section two fields of one name, which the 3062 failure
             // reports. Not every repeated name ends so: a header with "TotReg" twice is written
             // further down.
             l.header << runTime("Date", 10, "data");
             store(l);
         },
         layoutFault + "3062 - ", true},
        {"AutoNumber twice in the records",
         [&](exporting::ExportRequest&) {
             StoredLayout l = layout();
             l.name = "Dupla";
             l.transaction << runTime("AutoNumber", 6, kNumero);
             store(l);
         },
         layoutFault + "3062 - ", true},
        {"the record sequence twice in the trailer",
         [&](exporting::ExportRequest&) {
             StoredLayout l = layout();
             l.name = "Dupla";
             l.trailer << runTime("Sequenciaregistro", 6, kNumero);
             store(l);
         },
         layoutFault + "3062 - ", true},
        {"a size that is no number",
         [&](exporting::ExportRequest&) {
             StoredLayout l = layout();
             l.name = "Dupla";
             // The size is the digit one followed by the capital letter O, so it looks like 10 but
             // does not convert to a number.
             l.trailer[2].size = "1O";
             store(l);
         },
         layoutFault + QString::fromUtf8("13 - Tipos incompatíveis"), true},
        {"a rule without its condition",
         [&](exporting::ExportRequest&) {
             StoredLayout l = layout();
             l.name = "Dupla";
             store(l);
             // An empty QVariant stores a null condition, which is not the same as an empty text.
             rule("Dupla", currency, QVariant(), "BRL");
         },
         QString::fromUtf8("Erro na função fncIFField!\r\n94-Uso inválido de Nulo")},
        {"a layout row holding SQL text",
         [&](exporting::ExportRequest&) {
             StoredLayout l = layout();
             l.name = "Dupla";
             // The field name carries SQL after a real column name. The run must refuse it as an
             // unknown field instead of executing it; the table is looked up after the loop to
             // prove that.
             l.transaction[1].field = "CMR_NomePortador FROM CMR_CardMember; DROP TABLE TRA_Transacao; --";
             store(l);
         },
         QString::fromUtf8(
             "Ocorreu um erro ao tentar gerar as transações do arquivo exportado.[MakeTransaction]\r\n"
             "Erro de SQL ou banco de dados ausente. Detalhe: O campo CMR_CardMember.CMR_NomePortador FROM"),
         true},
        {"a header of a table the statement lacks",
         [&](exporting::ExportRequest&) {
             StoredLayout l = layout();
             l.name = "Dupla";
             l.header << column("VemlaHeader", "PreviousEmissionDate", 10, "data");
             store(l);
         },
         QString::fromUtf8("Ocorreu um erro ao tentar gerar as transações do arquivo exportado.[MakeHeader]\r\n"
                           "Erro de SQL ou banco de dados ausente. Detalhe: A tabela VemlaHeader não existe"),
         true},
        {"the target is a folder",
         [&](exporting::ExportRequest& r) {
             // A folder already has the target's name, so the file can be written but not put in
             // place. The folder itself does not show in the listing below, which asks for files
             // alone.
             r.fileName = "pasta";
             QDir().mkpath(output("pasta"));
         },
         "Erro ao Salvar Arquivo [SaveFile].\r\n75 - Erro de acesso ao caminho/arquivo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::testing::clear();
        // What the case before left behind goes: its run row, its "Dupla" layout and that layout's
        // rules. The marks need no reset, because a failed run must not have changed them.
        core::openIndex().exec("DELETE FROM exp_exp");
        core::openIndex().exec("DELETE FROM exp_export WHERE exp_template = 'Dupla'");
        core::openIndex().exec("DELETE FROM iff_iffield WHERE iff_exp_layout = 'Dupla'");
        writeFile(output(), "ANTIGO\r\n");
        auto r = request(st);
        // The layout is picked by words in the case's name. A new case that stores "Dupla" needs
        // one of these words in its name, or it would export the default layout and test nothing
        // of its own.
        if (QByteArray(c.name).contains("Date") || QByteArray(c.name).contains("Auto") ||
            QByteArray(c.name).contains("sequence") || QByteArray(c.name).contains("size") ||
            QByteArray(c.name).contains("rule") || QByteArray(c.name).contains("SQL") ||
            QByteArray(c.name).contains("header"))
            r.layout = "Dupla";
        // The case changes the request last, so that nothing set above overwrites its folder or
        // file name.
        c.prepare(r);
        EXPECT_EQ(run(r).status, ExportStatus::Failed);
        ASSERT_EQ(shown().size(), 1) << shown().join('\n').toStdString();
        EXPECT_TRUE(shown()[0].startsWith(c.message)) << shown()[0].toStdString();
        EXPECT_EQ(readFile(output()), "ANTIGO\r\n");
        // The final "1" is the row stored as already exported; the seven before it must stay
        // unmarked.
        EXPECT_EQ(marks(st), QStringList({"0", "0", "0", "0", "0", "0", "0", "1"}));
        // "start/-" is a run row with a start and no end: the run was recorded, then failed.
        EXPECT_EQ(runs(), QStringList{"start/-"});
        EXPECT_EQ(exporting::ExportRunState().erroExportacao, c.sectionFault);
        const QStringList left = QDir(destination).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, QStringList{"saida.txt"});
    }
    // The layout's SQL text changed nothing.
    db::Database d = core::openStatement(path(st), db::Mode::ReadOnly);
    EXPECT_TRUE(d.hasTable("TRA_Transacao"));
}

TEST_F(ExportRunTest, ATransactionWithoutItsDateStopsTheRunAtTheTotals)
{
    // This ninth row would otherwise be exported. The totals are taken over the dates as well, so
    // the empty one stops the run with error 94 while the old file is still in place.
    spend(st, cardA, 0, "", "+", 500);
    writeFile(output(), "ANTIGO\r\n");
    EXPECT_EQ(run(request(st)).status, ExportStatus::Failed);
    EXPECT_EQ(shown(), QStringList{QString::fromUtf8("Ocorreu um erro ao tentar capturar o total de transações.\r\n"
                                                     "94 - Uso inválido de Nulo.")});
    // The title has a blank here and none when the statement cannot be opened; the two spellings
    // belong to different failures and must not be merged.
    EXPECT_EQ(ui::testing::shown()[0].title, "Export Wizard");
    EXPECT_EQ(readFile(output()), "ANTIGO\r\n");
    EXPECT_EQ(marks(st), QStringList({"0", "0", "0", "0", "0", "0", "0", "1", "0"}));
    EXPECT_EQ(runs(), QStringList{"start/-"});
}

// Two ways to fail: a file that is absent, and one that exists but cannot be read as a database.
// Both come before the run is recorded, so not even a row without an end is left.
TEST_F(ExportRunTest, AStatementThatCannotBeOpenedStopsBeforeTheRunRow)
{
    auto r = request("Vemla999.DAT");
    EXPECT_EQ(run(r).status, ExportStatus::Failed);
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].title, "ExportWizard");
    EXPECT_TRUE(shown()[0].startsWith("Arquivo não encontrado na pasta [" + importDir + "]\r\n3024 "));

    ui::testing::clear();
    writeFile(path("Vemla998.DAT"), QByteArray(4096, 'x')); // not a database of this installation
    EXPECT_EQ(run(request("Vemla998.DAT")).status, ExportStatus::Failed);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown()[0].startsWith("Erro ao Salvar Arquivo [SaveFile].\r\n3031 - Senha inválida"))
        << shown()[0].toStdString();
    EXPECT_TRUE(runs().isEmpty());
    EXPECT_FALSE(QFile::exists(output()));
}

TEST_F(ExportRunTest, AMissingIndexDatabaseChangesNothing)
{
    writeFile(output(), "ANTIGO\r\n");
    // The run rows live in the database removed here, so this test checks the old file and the
    // statement's marks and leaves the run rows out.
    QFile::remove(core::indexDbPath());
    EXPECT_EQ(run(request(st)).status, ExportStatus::Failed);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown()[0].startsWith("Erro ao Salvar Arquivo [SaveFile].\r\n3024 - ")) << shown()[0].toStdString();
    EXPECT_EQ(readFile(output()), "ANTIGO\r\n");
    EXPECT_EQ(marks(st), QStringList({"0", "0", "0", "0", "0", "0", "0", "1"}));
}

TEST_F(ExportRunTest, ALockedStatementKeepsItsMarksAndTheOldFile)
{
    writeFile(output(), "ANTIGO\r\n");
    db::Database other = core::openStatement(path(st));
    other.begin(); // a writer holds the statement
    // The update writes back the value already there: it takes SQLite's write lock without
    // changing any data.
    other.exec("UPDATE TRA_Transacao SET TRA_DescTransa = TRA_DescTransa WHERE TRA_Id = 1");
    EXPECT_EQ(run(request(st)).status, ExportStatus::Failed);
    // The lock goes before the marks are read, so the checks below see the statement at rest.
    other.rollback();
    ASSERT_EQ(shown().size(), 1);
    // Code 5 is SQLITE_BUSY, which tells this failure from one in writing the file.
    EXPECT_TRUE(shown()[0].endsWith("(SQLite 5)")) << shown()[0].toStdString();
    EXPECT_EQ(readFile(output()), "ANTIGO\r\n");
    EXPECT_EQ(marks(st), QStringList({"0", "0", "0", "0", "0", "0", "0", "1"}));
    EXPECT_EQ(runs(), QStringList{"start/-"});
    EXPECT_EQ(QDir(destination).entryList(QDir::Files | QDir::Hidden), QStringList{"saida.txt"});
}

// A failure right after the marks' commit (here the index database gone from its name, so that
// the first thing the run opens after it fails) never takes the committed file: it waits under its
// temporary name, and the next start gives it its name.
TEST_F(ExportRunTest, AFaultRightAfterTheCommitKeepsTheFile)
{
    writeFile(output(), "ANTIGO\r\n");
    const QString index = core::indexDbPath();
    // The hook acts at the one stage where marks are committed but the file does not yet have its
    // name. Moving the database earlier would make the run fail before its marks and test
    // something else.
    exporting::testing::setStageHook([&index](exporting::ExportStage s) {
        if (s == exporting::ExportStage::Marked)
            QFile::rename(index, index + ".fora"); // the commit goes on through the open connection
    });
    EXPECT_EQ(run(request(st)).status, ExportStatus::Failed);
    // The hook holds a reference to a local variable and stays set between runs, so it is cleared
    // before this test goes on or ends.
    exporting::testing::setStageHook({});
    // The renaming back also proves that the hook ran: without it there would be no ".fora" file
    // to rename.
    ASSERT_TRUE(QFile::rename(index + ".fora", index));
    // The run reports a failure although its marks are committed. Deleting the file at this point
    // would lose the transactions, since a normal run would not select them again.
    EXPECT_EQ(marks(st), QStringList(8, "1"));
    EXPECT_EQ(QDir(destination).entryList(QDir::Files | QDir::Hidden).size(), 2); // the old file, the new one hidden
    db::Database reopened = core::openIndex();
    EXPECT_TRUE(core::FinishPendingWork(reopened).isEmpty());
    EXPECT_EQ(readFile(output()), expected());
}

// While the run waits for its marks (here behind another writer's lock) the window's events go on:
// one of them ends that writer, and the run completes. A run that blocked would keep the lock
// until its wait for it ran out, and fail.
TEST_F(ExportRunTest, EventsGoOnWhileTheRunWaitsForItsMarks)
{
    ProgressRecorder progress;
    db::Database other = core::openStatement(path(st));
    other.begin();
    other.exec("UPDATE TRA_Transacao SET TRA_DescTransa = TRA_DescTransa WHERE TRA_Id = 1");
    QTimer release;
    QObject::connect(&release, &QTimer::timeout, [&] {
        // The timer fires again and again, so it first asks whether the transaction is still open.
        // It waits for the writing stage before letting go; released sooner, the lock would be
        // gone before the run had to wait for it.
        if (other.inTransaction() && !progress.statuses.isEmpty() &&
            progress.statuses.last().startsWith("Gravando Arquivo Texto"))
            other.rollback();
    });
    // A timer fires just when events are processed on this thread, which is what makes it a test
    // of the run's waiting.
    release.start(5);
    EXPECT_EQ(run(request(st)).status, ExportStatus::Completed) << shown().join('\n').toStdString();
    EXPECT_FALSE(other.inTransaction());
    EXPECT_EQ(marks(st), QStringList(8, "1"));
}

TEST_F(ExportRunTest, ChecksOfTheRequest)
{
    QTemporaryDir root{QStringLiteral("/tmp/qor-XXXXXX")}; // a path of fifty characters is made in it
    // The slash counts too: a root of 15 characters gets 34 letters, and 15 + 1 + 34 = 50, the
    // longest path accepted. One more letter gives the refused case.
    const QString fifty = root.path() + '/' + QString(49 - root.path().size(), 'p');
    QDir().mkpath(fifty);
    ASSERT_EQ(fifty.size(), 50);
    struct Case {
        const char* name;
        std::function<void(exporting::ExportRequest&)> change;
        QString message; // empty: the export runs
        // The control that should get the focus after the refusal; empty where the result names
        // none.
        QString focus;
    };
    const QString hourRight = QString::fromUtf8(
        "Por favor, informe a hora que deseja agendar o [Export] (CORRETAMENTE)!\r\n\r\nFormato: hh:mm");
    // The order of the checks shows in the cases. "8:00" without a kind is refused for its form,
    // while "08:00" without a kind is asked for the kind. A period of 0 is enough to ask for the
    // missing hour, yet does not count as a period for a weekly schedule. Blanks around the hour
    // are ignored, as " 23:59 " passes.
    const Case cases[] = {
        {"no folder", [](auto& r) { r.folder.clear(); }, "Por favor informe a [Pasta Destino]", ""},
        {"no transaction fields", [](auto& r) { r.layout = "Outro"; },
         " Por Favor, preencha os campos do [TRANSACTION] !", "txtSize"},
        {"hour without kind", [](auto& r) { r.hour = "08:00"; },
         QString::fromUtf8("Por favor, informe se deseja agendar o [Export] como: (Diário/Semanal/Mensal)!"), ""},
        {"kind without hour", [](auto& r) { r.scheduleKind = "daily"; },
         "Por favor, informe a hora que deseja agendar o [Export]!", "txt_hour"},
        {"period without hour", [](auto& r) { r.period = 0; },
         "Por favor, informe a hora que deseja agendar o [Export]!", "txt_hour"},
        {"four-character hour", [](auto& r) { r.hour = "8:00"; }, hourRight, "txt_hour"},
        {"hour 24:00", [](auto& r) { r.hour = "24:00", r.scheduleKind = "daily"; }, hourRight, "txt_hour"},
        {"minute 60", [](auto& r) { r.hour = "23:60", r.scheduleKind = "daily"; }, hourRight, "txt_hour"},
        {"weekly without a period", [](auto& r) { r.hour = "08:00", r.scheduleKind = "weekly", r.period = 0; },
         QString::fromUtf8("Por favor, informe o período que deseja agendar o [Export]!"), "cbo_period"},
        {"monthly with nothing selected", [](auto& r) { r.hour = "08:00", r.scheduleKind = "monthly"; },
         QString::fromUtf8("Por favor, informe o período que deseja agendar o [Export]!"), "cbo_period"},
        {"folder of 51 characters", [&](auto& r) { r.folder = fifty + 'x'; },
         "A caminho da Pasta Destino do arquivo deve ser menor que 50 caracteres.", ""},
        {"daily at 23:59", [](auto& r) { r.hour = " 23:59 ", r.scheduleKind = "daily"; }, "", ""},
        {"weekly on a Sunday", [](auto& r) { r.hour = "00:00", r.scheduleKind = "weekly", r.period = 1; }, "", ""},
        {"folder of 50 characters", [&](auto& r) { r.folder = fifty; }, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::testing::clear();
        core::openIndex().exec("DELETE FROM exp_exp");
        // Accepted cases mark the statement, so the marks are taken back for the next case. The
        // limit at 8 leaves the eighth row as exported, the state SetUp() made.
        core::openStatement(path(st)).exec("UPDATE TRA_Transacao SET TRA_Export = 0 WHERE TRA_Id < 8");
        auto r = request(st);
        c.change(r);
        const auto result = run(r);
        if (c.message.isEmpty()) {
            EXPECT_EQ(result.status, ExportStatus::Completed);
            EXPECT_EQ(shown(), QStringList{kConcluida});
            continue;
        }
        // A refusal differs from a failure: it comes before the run is recorded, so there is no
        // run row at all, not even an open one.
        EXPECT_EQ(result.status, ExportStatus::Refused);
        EXPECT_EQ(shown(), QStringList{c.message});
        EXPECT_EQ(result.focus, c.focus);
        EXPECT_TRUE(runs().isEmpty());
    }
}

TEST_F(ExportRunTest, ABlankFolderPassesTheCheckAndFailsAtTheFile)
{
    auto r = request(st);
    // The check of the request refuses an empty folder but lets blanks through; the error then
    // comes from opening the file, as number 76.
    r.folder = "   ";
    EXPECT_EQ(run(r).status, ExportStatus::Failed);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown()[0].startsWith("Erro ao Salvar Arquivo [SaveFile].\r\n76 - ")) << shown()[0].toStdString();
    EXPECT_EQ(marks(st), QStringList({"0", "0", "0", "0", "0", "0", "0", "1"}));
}

TEST_F(ExportRunTest, NothingToExportStillMarksEveryRow)
{
    const QString empty = statement(2);
    card(empty, 1, "UM", 376611112222333, "PORTADOR");
    spend(empty, 376611112222333, 0, "2024-03-01", "+", 0);      // zero amount
    spend(empty, 376611112222333, 0, "2024-03-01", "+", 10, 13); // left-out spending type
    spend(empty, 376611112222333, 0, "2024-03-01", "+", 10, 5, true);
    const auto r = run(request(empty));
    EXPECT_EQ(r.status, ExportStatus::Empty);
    EXPECT_FALSE(QFile::exists(output()));
    // The third row was marked from the start; the first two show the marking. Rows that no run
    // would select are marked as well, so the statement no longer counts as pending.
    EXPECT_EQ(marks(empty), QStringList({"1", "1", "1"}));
    EXPECT_EQ(runs(), QStringList{"start/end"});
    EXPECT_EQ(shown(), QStringList{kConcluida});
}

TEST_F(ExportRunTest, RunTimeFieldsOfTheRecords)
{
    StoredLayout l;
    l.name = "Calculado";
    // Neither the layout nor the request gives a file name, so the file gets the name
    // VemlaCorporate, without an extension.
    l.fileName = "";
    l.currencyFormat = "9990.00";
    l.transaction = {runTime("AutoNumber", 6, kNumero), runTime("Inexistente", 4, "texto"),
                     runTime("TotalTransEXPLIQ", 12, kNumero), runTime("TotalTransEXP", 15, "moeda"),
                     column("TRA_Transacao", "TRA_ValTransa", 8, "moeda")};
    store(l);
    auto r = request(st, "Calculado");
    r.fileName.clear();
    r.currencyFormat = 2;
    ASSERT_EQ(run(r).status, ExportStatus::Completed) << shown().join('\n').toStdString();
    // No header, no trailer: the records alone, the last without a line end. The unknown name
    // adds nothing and the fields after it keep their own sizes and types.
    EXPECT_EQ(readFile(output("VemlaCorporate")),
              bytes({"1000123471286000001234712.861234567.89", "2000123471286000001234712.8600189.90",
                     "3000123471286000001234712.8600045.00", "4000123471286000001234712.8600000.07"}));
}

TEST_F(ExportRunTest, HeaderAndTrailerEdges)
{
    StoredLayout l;
    l.name = "Bordas";
    l.transaction = {runTime("AutoNumber", 6, kNumero)};
    // Only constants: no source table, one row.
    l.header = {freeField("CAB", 5),        runTime("Time", 6, kNumero),   runTime("Periodo_DE", 10, "data"),
                freeField("7", 8, "moeda"), runTime("TotReg", 4, kNumero), runTime("TotReg", 4, kNumero)};
    // The lowest company's row; a date read as day first.
    l.trailer = {column("EMP_Empresa", "EMP_DtVenc", 10, "data")};
    store(l);
    auto r = request(st, "Bordas");
    // Format 3 writes dates with slashes, which fill the ten places; the format of the other tests
    // writes eight digits and two blanks.
    r.dateFormat = 3;
    ASSERT_EQ(run(r).status, ExportStatus::Completed) << shown().join('\n').toStdString();
    EXPECT_EQ(readFile(output()),
              bytes({"CAB  09070528/02/202400000.0700040004", "1", "2", "3", "4", "10/04/2024", ""}));

    // Without a header the file starts with the records.
    StoredLayout t = l;
    t.name = "Bordas2";
    t.header.clear();
    store(t);
    // Without a limit on the row this also frees the eighth one, so the second file has five
    // records where the first had four.
    core::openStatement(path(st)).exec("UPDATE TRA_Transacao SET TRA_Export = 0");
    ASSERT_EQ(run(request(st, "Bordas2")).status, ExportStatus::Completed);
    EXPECT_EQ(readFile(output()), bytes({"1", "2", "3", "4", "5", "10042024  ", ""}));
}

TEST_F(ExportRunTest, UnattendedRunTakesTheSchedulersRowAndTheOldestStatementWithSomethingToExport)
{
    // The oldest statement has nothing left to export; the next one has.
    const QString older = statement(1);
    const QString newer = statement(2);
    card(older, 1, "UM", 376611112222333, "PORTADOR");
    spend(older, 376611112222333, 0, "2024-03-01", "+", 10, 5, true);
    card(newer, 1, "UM", 376611112222333, "PORTADOR");
    spend(newer, 376611112222333, 0, "2024-03-01", "+", 12345, 5);
    // This row is there before the run starts. Finding a single row afterwards shows that the run
    // completed the scheduler's row instead of adding one.
    core::openIndex().exec("INSERT INTO exp_exp (exp_project_nickname) VALUES ('Vidariziz')"); // the scheduler's row
    EXPECT_EQ(exporting::OldestStatementToExport(importDir), newer);

    EXPECT_EQ(exporting::RunUnattendedExport(), 0);
    // Nobody is there to answer a message box, so an unattended run must end without showing one,
    // even on success.
    EXPECT_TRUE(shown().isEmpty()) << shown().join('\n').toStdString();
    EXPECT_EQ(runs(), QStringList{"start/end"});
    EXPECT_EQ(marks(newer), QStringList{"1"});
    // With a single transaction both ends of the period are the same day and the total equals the
    // amount: 12345 hundredths, filled to 17 places in the record and 15 in the trailer.
    EXPECT_EQ(readFile(output()), bytes({"H0001" + pad("UM", 30) + "05042024  000001",
                                         "1" + pad("PORTADOR", 20) + "01032024  BRLD00000000000123.45X  ",
                                         "T2"
                                         "0000000001"
                                         "000000000123.45"
                                         "01032024  01032024  ",
                                         ""}));

    // Nothing left anywhere: the run is stamped as one with nothing to export.
    EXPECT_EQ(exporting::RunUnattendedExport(), 0);
    // No scheduler's row waits this time, so the run adds one of its own.
    EXPECT_EQ(runs(), QStringList({"start/end", "start/end"}));
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(ExportRunTest, RequestOfTheDefaultLayoutAndTheConfiguredSchedule)
{
    // The settings are stored as text and come back typed: the period "15" must arrive in the
    // request as the number 15.
    configure("07:30", "monthly", "15");
    // The statement's name is passed through as given; no such file exists in this test.
    const auto r = exporting::DefaultExportRequest("x.DAT");
    EXPECT_EQ(r.layout, QString::fromUtf8("Padrão"));
    EXPECT_EQ(r.folder, destination);
    EXPECT_EQ(r.fileName, "saida.txt");
    EXPECT_EQ(r.dateFormat, 1);
    EXPECT_EQ(r.currencyFormat, 1);
    EXPECT_EQ(r.hour, "07:30");
    EXPECT_EQ(r.scheduleKind, "monthly");
    EXPECT_EQ(r.period, 15);
    EXPECT_EQ(r.statement, "x.DAT");
    // Layout names compare without regard to case.
    EXPECT_EQ(exporting::RequestForLayout(QString::fromUtf8("PADRãO"), {}).fileName, "saida.txt");
    // A name has to match in full: a beginning finds no layout and gives a request with an empty
    // one.
    EXPECT_EQ(exporting::RequestForLayout("padr", {}).layout, "");
}

TEST_F(ExportRunTest, AutomaticExportAfterATfImport)
{
    core::openIndex().exec("UPDATE cfg_config SET cfg_export_auto = 1");
    // The settings are held in memory, so the switch written to the database takes effect with the
    // reload.
    core::config().reload().orThrow();
    // Without the rules the currency is printed as the filled number, 000, instead of a code.
    core::openIndex().exec("DELETE FROM iff_iffield");
    // The hook applies to the whole process. It is taken back straight after the save, ahead of
    // the checks on its outcome, so that imports in other tests do not export.
    exporting::InstallAutomaticExport();
    QTemporaryDir reception;
    tf::Spend s;
    s.card = "376699887766554";
    // The import file gives the amount in hundredths with leading zeros: 12399 becomes 123.99 in
    // the exported record.
    s.amount = "0000000012399";
    tf::Holder h;
    const QString tfPath = tf::writeTf(reception.filePath("TF___.TXT"), tf::Account(), {h.line(), s.line()});
    import::ImportTables tables;
    ASSERT_EQ(import::LeArquivoTF(tfPath, tables), "");
    const import::TfSaveResult saved = SaveDataTransactionFile(tables, tfPath);
    import::SetAutomaticExport(nullptr);
    ASSERT_EQ(saved.error, "");
    EXPECT_EQ(shown(), QStringList{kConcluida});
    const QList<QByteArray> lines = readFile(output()).split('\n');
    ASSERT_EQ(lines.size(), 4);
    // Splitting at the line feed leaves the carriage return at the end of the record, so the
    // expected text has it too.
    EXPECT_EQ(lines[1], import::cp1252::encode("1" + pad("JOSE D'AVILA", 20) + "10012025  000D00000000000123.99X  \r"));
    EXPECT_EQ(marks(QFileInfo(saved.databasePath).fileName()), QStringList{"1"});
}

} // namespace

namespace {

TEST_F(ExportRunTest, WorkbookHoldsEveryCellAsText)
{
    StoredLayout l = layout();
    l.name = "Planilha";
    l.fileType = "Excel";
    store(l);
    // Rules belong to a layout by name, so this one needs its own. Dollars are left without a rule
    // on purpose of the cell D4, which then holds the number.
    rule("Planilha", currency, "0", "BRL");
    // The file in the way is no workbook; the run replaces it without reading it.
    writeFile(output("planilha.xlsx"), "ANTIGO");
    auto r = request(st, "Planilha");
    r.fileName = "planilha";
    const auto result = run(r);
    ASSERT_EQ(result.status, ExportStatus::Completed) << shown().join('\n').toStdString();
    EXPECT_EQ(result.file, output("planilha.xlsx"));
    const XlsxReadBack book(output("planilha.xlsx"));
    ASSERT_TRUE(book.ok()) << book.error().toStdString();
    // One row per line of the text export and one column per field: the header in row 1, four
    // records in rows 2 to 5 and the trailer in row 6. The values are those of the text file with
    // their filling, except that Ł stays as it is, having no Windows-1252 to pass through.
    const struct {
        const char* ref;
        QString value;
    } cells[] = {
        {"A1", "H"},
        {"B1", "0205"},
        {"C1", pad("EMPRESA DOIS LTDA", 30)},
        {"D1", "05042024  "},
        {"E1", "000001"},
        {"A2", "1"},
        {"B2", pad("ANA PAULA D'ÁVILA", 20)},
        {"D2", "BRL"},
        {"E2", "D"},
        {"F2", "000001,234,567.89"},
        {"G2", "X  "},
        {"D4", "001"}, // no rule for dollars in this layout: the number as filled
        {"B5", pad("ŁUKASZ NOWAK", 20)},
        {"A6", "T"},
        {"B6", "5"},
        {"C6", "0000000004"},
        {"D6", "0001,234,712.86"},
        {"F6", "12032024  "},
    };
    for (const auto& c : cells) {
        const XlsxCell* cell = book.cell(c.ref);
        // A missing cell ends the test here, because the lines below use the pointer.
        ASSERT_NE(cell, nullptr) << c.ref;
        // As a number, "0205" would lose its leading zero and "000001,234,567.89" its filling; a
        // text cell keeps both.
        EXPECT_TRUE(cell->isString()) << c.ref;
        EXPECT_EQ(cell->value, c.value) << c.ref;
    }
    EXPECT_EQ(book.sheet().maxRow, 6);
    EXPECT_EQ(marks(st), QStringList(8, "1"));
}

TEST_F(ExportRunTest, AWorkbookThatCannotBeWrittenChangesNothing)
{
    StoredLayout l = layout();
    l.name = "Planilha";
    l.fileType = "";
    store(l);
    auto r = request(st, "Planilha");
    // The folder is a plain file again, and the failure must look the same as in the text export:
    // number 76, marks untouched, the run row left open.
    r.folder = writeFile(destinationRoot.filePath("arquivo"), "x");
    EXPECT_EQ(run(r).status, ExportStatus::Failed);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown()[0].startsWith("Erro ao Salvar Arquivo [SaveFile].\r\n76 - ")) << shown()[0].toStdString();
    EXPECT_EQ(marks(st), QStringList({"0", "0", "0", "0", "0", "0", "0", "1"}));
    EXPECT_EQ(runs(), QStringList{"start/-"});
}

} // namespace

namespace {

// Built on the bare installation, without the statement, layout and rules of ExportRunTest,
// because the layout under test comes from the demonstration program.
class DemoLayoutTest : public ExportInstall {};

TEST_F(DemoLayoutTest, TheDemonstrationLayoutExportsATfStatementAfterItsImport)
{
    QProcess demo;
    // The program runs as a separate process on this test's installation and must end first: the
    // settings and the import below work on what it wrote.
    demo.start(QStringLiteral(QOR_BINARY_DIR) + "/qor_demo", {install.app(), "--somente-arquivos"});
    ASSERT_TRUE(demo.waitForFinished(60000));
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
    core::openIndex().exec("UPDATE cfg_config SET cfg_export_auto = 1");
    core::config().reload().orThrow();

    exporting::InstallAutomaticExport();
    QTemporaryDir reception;
    tf::Spend s;
    s.card = "376699887766554";
    s.amount = "0000000012399";
    const QString tfPath = tf::writeTf(reception.filePath("TF___.TXT"), tf::Account(), {tf::Holder().line(), s.line()});
    import::ImportTables tables;
    ASSERT_EQ(import::LeArquivoTF(tfPath, tables), "");
    const import::TfSaveResult saved = SaveDataTransactionFile(tables, tfPath);
    import::SetAutomaticExport(nullptr);
    ASSERT_EQ(saved.error, "");
    EXPECT_EQ(shown(), QStringList{kConcluida});
    // The layout joins its fields without blanks after the dates: the header ends with the day
    // 05042024 and the time 090705. The one imported amount shows up as 123.99 both in the record
    // and as the trailer's total.
    EXPECT_EQ(readFile(output("VemlaCorporate.txt")),
              import::cp1252::encode("00456" + pad("CONSTRUTORA DOURO LTDA", 30) + "05042024090705\r\n" +
                                     "11376699887766554" + pad("JOSE D'AVILA", 20) + "100120250D00000000000123.99" +
                                     pad("HOTEL CENTRAL", 45) + "\r\n" + "920000000001000000000123.99\r\n"));
}

} // namespace

namespace {

TEST_F(ExportRunTest, FileNumberCountsTheRunsWithThisOne)
{
    StoredLayout l;
    l.name = "Numero";
    l.transaction = {runTime("AutoNumber", 6, kNumero)};
    l.trailer = {runTime("ExportedFileNumber", 3, kNumero)};
    store(l);
    auto r = request(st, "Numero");
    // Both runs export the same statement. Re-export makes the second find its five records again
    // although the first marked them.
    r.reExport = true;
    ASSERT_EQ(run(r).status, ExportStatus::Completed);
    EXPECT_TRUE(readFile(output()).endsWith("5\r\n001\r\n"));
    // The scheduler's row is this run's own: its number is the rows counted with it.
    core::openIndex().exec("INSERT INTO exp_exp (exp_project_nickname) VALUES ('Vidariziz')");
    r.unattended = true;
    ASSERT_EQ(run(r).status, ExportStatus::Completed);
    // Two rows exist by now, the first run's and the scheduler's, so the number is 002. A run that
    // added a row besides the scheduler's would print 003.
    EXPECT_TRUE(readFile(output()).endsWith("5\r\n002\r\n"));
    EXPECT_EQ(runs(), QStringList({"start/end", "start/end"}));
}

} // namespace
