// The LW batch import without its window: reader refusals, the LW statement database (new and
// merged), one commit per file, the removal of an earlier import, archive names and recovery.
#include "import/LwImport.h"
#include "core/Session.h"
#include "import/AutoExport.h"
#include "import/ImportRun.h"
#include "import/LwReader.h"
#include "import/PostImport.h"
#include "import/StatementDatabase.h"
#include "import/StatementNames.h"
#include "import/StatementWrite.h"
#include "platform/paths/TempFile.h"
#include "platform/ui/Ui.h"
#include "tests/import/LwSample.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <stdexcept>

using namespace qor;
namespace s = qor::test::lwfile;

namespace {

// Runs the LW batch import end to end against temporary folders and databases, then checks what
// reached the statement database, the register, the history, the import folder and the reception
// folder. The usual path of a test is to put a file in the reception folder, call the batch, and
// read the results back through fresh connections. The batch takes an optional callback that the
// import calls at named stages; a test throws from it to break the import at that point, or
// changes files under it. The checks on files left in reception matter as much as those on rows,
// because a file must leave reception only once its import is committed.
class LwImportTest : public s::LwFixture {
protected:
    import::LwBatchResult batch(const import::LwStage& stage = {}) { return import::ImportaArquivosLW(nullptr, stage);
}

// Listed anew at each call, so a test sees databases that a later batch has added. The order is
// that of the names, and the merge test relies on it when it takes the second entry as the newer
// database.
QStringList
lwDatabases() const
{
    return importFolder("*_LW.DAT");
}
// Past the end of the list value() yields an empty name instead of asserting, so the result is
// then no database path. Check the size of the list or the outcome of the batch before relying on
// it.
QString lwPath(int i = 0) const
{
    return QDir(importDir).filePath(lwDatabases().value(i));
}

// Lists files only. A folder that carries the name of a received file does not show up here, which
// the test of the undeletable received file depends on.
QStringList receptionFiles() const
{
    return QDir(reception.path()).entryList(QDir::Files, QDir::Name);
}

// The sample file of most tests: two cards of cycle 5, one of an unknown cycle without a
// transaction, a second company sharing the cost centre, and a card-member summary.
static QByteArray sampleA()
{
    // t1 keeps the defaults of the sample helper, and the other records are copies of it with
    // single fields changed. A changed default therefore moves the expected rows of several tests
    // at once.
    s::Transaction t1;
    s::Transaction t2 = t1;
    t2.number = "TX0002";
    // Expected in the database as currency 1, while the default record gives 0. The blank industry
    // two fields below is expected as the number 0, not as a null.
    t2.currency = "840";
    t2.sign = "-";
    t2.d1 = "A";
    t2.industry = "  ";
    s::Transaction t3 = t1;
    t3.card = s::card(2, '7');
    t3.holder = "SEM CICLO";
    // A date of zeros is accepted and means that there is no transaction: this record adds a card
    // row and a company row but no transaction row. A partly blank or impossible date is refused
    // instead.
    t3.date = "00000000";
    s::Transaction t4 = t1;
    t4.card = s::card(3);
    t4.company = "000000000000000999";
    t4.companyName = "OUTRA EMPRESA";
    // Longer than the stored description: of these 33 characters the cost centre table keeps the
    // first 20, "UM CENTRO COM UMA DE".
    t4.costCentreText = "UM CENTRO COM UMA DESCRICAO LONGA";
    // Not a number, so the card row is expected to hold registration 0 while the default record
    // gives 123.
    t4.registration = "ABC";
    // Three parts of 42 characters plus a fourth overrun the stored description, so this record
    // shows where the text is cut.
    t4.d1 = std::string(42, 'X');
    t4.d2 = std::string(42, 'Y');
    t4.d3 = std::string(42, 'Z');
    t4.d4 = "W";
    t4.number = "TX0004";
    return s::file(
        {s::header(), s::layout1(t1), s::layout1(t2), s::layout1(t3), s::layout1(t4), s::layout2(s::CardSummary())});
}

// Opens the database read-only for a single query and closes it on return. A connection kept open
// would make the next batch report the statement database as in use.
static QStringList dbRows(const QString& path, const QString& sql)
{
    db::Database d = core::openStatement(path, db::Mode::ReadOnly);
    return asText(d, sql);
}
}; // namespace

// One refused file. The name only labels the trace of a failing case; the expected text is the
// bare reason, which the loop wraps in single quotes as the batch result does.
struct Refusal {
    const char* name;
    QByteArray bytes;
    QString expected;
};

} // namespace

// A file refused by the reader is reported through the batch result alone: no message box, no
// database, no register or history row, and the received file stays where it was.
TEST_F(LwImportTest, RefusedFilesLeaveEverythingAsItWas)
{
    s::Transaction big;
    // Nineteen nines fill the whole card field (columns 114 to 132) and exceed the largest signed
    // 64-bit number, 9223372036854775807. The field can thus hold values that the integer column
    // cannot.
    big.card = "9999999999999999999";
    s::Transaction letters;
    // Padded with blanks to the 19 columns of the field, this leaves characters 6 to 11 empty, so
    // no client account can be taken from it. The message quotes the field with its padding.
    letters.card = "12AB";
    s::Transaction badDate;
    badDate.date = "20240231";
    s::Transaction blankYear;
    // Only the year is blank. This must not pass for a missing date, which is written as eight
    // zeros.
    blankYear.date = "    0301";
    const std::string tx = s::layout1(s::Transaction());
    const Refusal cases[] = {
        {"no header", s::file({tx}), import::kCabecalhoNaoEncontrado},
        {"empty", QByteArray(), import::kCabecalhoNaoEncontrado},
        {"blank line mid-file", s::file({s::header(), "", tx}),
         "Arquivo LW_T.txt, linha 2: linha vazia antes do fim do arquivo (a linha 3 tem dados)."},
        {"first line empty", s::file({"", s::header(), tx}),
         "Arquivo LW_T.txt, linha 1: linha vazia antes do fim do arquivo (a linha 2 tem dados)."},
        {"bad header date", s::file({s::header("123456789", "20240230"), tx}),
         "Arquivo LW_T.txt, linha 1: data do arquivo (colunas 43 a 50) inválida: \"20240230\"."},
        {"blank header date", s::file({s::header("123456789", "        "), tx}),
         "Arquivo LW_T.txt, linha 1: data do arquivo (colunas 43 a 50) inválida: \"        \"."},
        {"bad letter", s::file({s::header("123456789", "20240315", "1"), tx}),
         "Arquivo LW_T.txt, linha 1: tipo do arquivo (coluna 86) inválido: \"1\"."},
        {"accented letter", s::file({s::header("123456789", "20240315", "\xC9"), tx}),
         "Arquivo LW_T.txt, linha 1: tipo do arquivo (coluna 86) inválido: \"É\"."},
        {"oversize card", s::file({s::header(), s::layout1(big)}),
         "Arquivo LW_T.txt, linha 2: número do cartão (colunas 114 a 132) grande demais: \"9999999999999999999\"."},
        {"card 12AB", s::file({s::header(), s::layout1(letters)}),
         "Arquivo LW_T.txt, linha 2: número do cartão (colunas 114 a 132) sem conta cliente nos caracteres 6 a 11: "
         "\"12AB               \"."},
        {"impossible date", s::file({s::header(), tx, s::layout1(badDate)}),
         "Arquivo LW_T.txt, linha 3: data da transação (colunas 390 a 397) inválida: \"20240231\"."},
        {"blank year", s::file({s::header(), s::layout1(blankYear)}),
         "Arquivo LW_T.txt, linha 2: data da transação (colunas 390 a 397) inválida: \"    0301\"."},
        {"no cycle for the year", s::file({s::header("123456789", "20250315"), tx, s::layout2(s::CardSummary())}),
         import::kCiclosNaoImportados + "2025"},
        {"no cycle of layout 3", s::file({s::header(), s::layout3(s::AccountSummary{.cycleAccount = s::card(0, '9')})}),
         import::kCiclosNaoImportados + "2024"},
    };
    // All cases use the same file name, so each one overwrites the file the previous refusal left
    // behind. The boxes are cleared first because the check for none shown must cover this case
    // only.
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        ui::testing::clear();
        receive("LW_T.txt", c.bytes);
        const import::LwBatchResult r = batch();
        EXPECT_TRUE(r.descricao.startsWith(import::kNaoConcluiu));
        // The closing quote is part of the search, so a message that goes on after the expected
        // text fails the test.
        EXPECT_TRUE(r.descricao.contains("'" + c.expected + "'")) << r.descricao.toStdString();
        EXPECT_TRUE(ui::testing::shown().isEmpty());
        EXPECT_EQ(receptionFiles(), QStringList{"LW_T.txt"});
        EXPECT_TRUE(importFolder().isEmpty());
        EXPECT_TRUE(registerRows().isEmpty());
        EXPECT_TRUE(historyRows().isEmpty());
        // The busy state must be released on the refusal path too; otherwise the next batch would
        // be turned away as if another run were going on.
        EXPECT_FALSE(core::session().busy());
    }
}

TEST_F(LwImportTest, AnImportedFileIsRefusedByTheRegister)
{
    receive("LW_A.txt", sampleA());
    ASSERT_EQ(batch().descricao, "");
    // The same bytes under another name: the refusal cannot rest on the file name, and its message
    // names the file imported first. The merge test shows the other side, where the same company
    // and date with another type letter is accepted.
    receive("lw_again.txt", sampleA());
    const import::LwBatchResult r = batch();
    EXPECT_TRUE(r.descricao.contains("'O arquivo LW_A.TXT Já foi importado em: ")) << r.descricao.toStdString();
    EXPECT_EQ(receptionFiles(), QStringList{"lw_again.txt"});
    EXPECT_EQ(registerRows().size(), 1);
}

TEST_F(LwImportTest, EmptyLinesAtTheEndEndTheFile)
{
    QByteArray bytes = s::file({s::header(), s::layout1(s::Transaction())});
    // The third of these lines holds blanks only and counts as empty as well. Empty lines are
    // tolerated just because no data follows them; with data after them the file is refused.
    bytes += "\r\n\r\n   \r\n\r\n";
    receive("LW_END.txt", bytes);
    import::LwFile file;
    EXPECT_EQ(import::LeArquivoLW4410(received("LW_END.txt"), file), "");
    EXPECT_EQ(file.lines, 2);
    EXPECT_EQ(file.qtdRegistros, 1);
    // The scratch table holds one row per line read, numbered like the lines of the file. The
    // trailing empty lines leave no rows, so it ends at 2.
    EXPECT_EQ(indexRows("SELECT ID, length(DescLine) FROM ImportaTexto ORDER BY ID"), (QStringList{"1|86", "2|1098"}));
}

TEST_F(LwImportTest, ALinePastTheCapRefusesTheFileInsteadOfEndingIt)
{
    QByteArray bytes = s::file({s::header(), s::layout1(s::Transaction())});
    bytes += QByteArray(10 << 20, '1'); // ten megabytes without a line end
    receive("LW_LONG.txt", bytes);
    import::LwFile file;
    const QString error = import::LeArquivoLW4410(received("LW_LONG.txt"), file);
    EXPECT_TRUE(error.contains("linha 3: linha com mais de 4096 caracteres")) << error.toStdString();
}

TEST_F(LwImportTest, ReaderKeepsCountsDueDateAndTheRequestingAccount)
{
    s::AccountSummary a3;
    a3.cycleAccount = s::card(0, '5');
    s::AccountSummary b3 = a3;
    // A blank account gives no cycle to look up. It comes after the usable one and must not wipe
    // out the due date already found.
    b3.cycleAccount = "         ";
    const QByteArray bytes =
        s::file({s::header(), "9 OUTRA LINHA", s::layout1(s::Transaction()), s::layout3(a3), s::layout3(b3),
                 s::layout4(s::FileSummary()), s::layout4(s::FileSummary{.name = "SEGUNDA"})});
    receive("LW_R.txt", bytes);
    import::LwFile file;
    ASSERT_EQ(import::LeArquivoLW4410(received("LW_R.txt"), file), "");
    EXPECT_EQ(file.numeroCia, "123456789");
    EXPECT_EQ(file.dataArquivo, "20240315");
    EXPECT_EQ(file.tipoArquivo, QChar('L'));
    EXPECT_EQ(file.nomeArquivo, "LW_R.txt");
    EXPECT_EQ(file.dataVencimento, QDate(2024, 4, 10));
    EXPECT_EQ(file.qtdRegistros, 1);
    EXPECT_EQ(file.qtdLayout2, 0);
    EXPECT_EQ(file.qtdLayout3, 2);
    EXPECT_EQ(file.qtdLayout4, 2);
    EXPECT_EQ(file.layout4.size(), 2u);
    EXPECT_EQ(file.layout3[1].line, 5);
    // The second layout-4 record carries the name SEGUNDA, so this also shows that a later record
    // does not replace the requesting account.
    EXPECT_EQ(file.contaRequisitante.trimmed(), "CONTA REQUISITANTE");
    EXPECT_EQ(file.vencimentoCiclo.value('5'), "10/04/2024");
    // All seven lines are kept, including the one that starts with 9 and belongs to no counted
    // layout.
    EXPECT_EQ(indexRows("SELECT count(*) FROM ImportaTexto").value(0), "7");

    // Without a due date the layout-4 records are not kept, but counted; the account name stays.
    receive("LW_N.txt", s::file({s::header(), s::layout3(b3), s::layout4(s::FileSummary())}));
    // The same LwFile object is read into again on purpose. The count of 1 and the empty layout-4
    // list hold only if the reader resets what the first file left in it.
    ASSERT_EQ(import::LeArquivoLW4410(received("LW_N.txt"), file), "");
    EXPECT_FALSE(file.temVencimento());
    EXPECT_EQ(file.qtdLayout4, 1);
    EXPECT_TRUE(file.layout4.empty());
    EXPECT_EQ(file.contaRequisitante.trimmed(), "CONTA REQUISITANTE");
    // Three and not ten: each file read replaces the lines of the one before it in the scratch
    // table.
    EXPECT_EQ(indexRows("SELECT count(*) FROM ImportaTexto").value(0), "3");
}

TEST_F(LwImportTest, DueDateOfTheFirstLayout2AccountThenOfTheLastLayout3One)
{
    db::Database index = core::openIndex();
    // Cycle 6 falls due on 16 April while cycle 5 falls due on 10 April, so the date found tells
    // which account decided.
    s::addCycle(index, 2024, 3, "6", "2024-04-16", "2024-03-20");
    index.close();
    s::CardSummary blank;
    blank.card = "";
    s::CardSummary six;
    six.card = s::card(1, '6');
    s::CardSummary unknown; // never looked up: the first usable account decides
    unknown.card = s::card(1, '9');
    receive("LW_D.txt", s::file({s::header(), s::layout2(blank), s::layout2(six), s::layout2(unknown)}));
    import::LwFile file;
    ASSERT_EQ(import::LeArquivoLW4410(received("LW_D.txt"), file), "");
    EXPECT_EQ(file.dataVencimento, QDate(2024, 4, 16));

    // Both accounts have a cycle here. The 16 April expected below belongs to b, so among layout-3
    // records the last usable one wins, whereas among layout-2 records it is the first.
    s::AccountSummary a, b;
    a.cycleAccount = s::card(0, '5');
    b.cycleAccount = s::card(0, '6');
    receive("LW_E.txt", s::file({s::header(), s::layout2(blank), s::layout3(a), s::layout3(b)}));
    ASSERT_EQ(import::LeArquivoLW4410(received("LW_E.txt"), file), "");
    EXPECT_EQ(file.dataVencimento, QDate(2024, 4, 16));
}

TEST_F(LwImportTest, CycleLookUp)
{
    db::Database index = core::openIndex();
    // Arguments are year, month, cycle, due date and cut-off date. Each December row has its due
    // date in January of the following year, so the year of the row and the year of the due date
    // differ.
    s::addCycle(index, 2024, 12, "5", "2025-01-10", "2024-12-20");
    s::addCycle(index, 2025, 1, "5", "2025-02-10", "2025-01-20");
    s::addCycle(index, 2023, 12, "5", "2024-01-10", "2023-12-20");
    struct Case {
        const char* date;
        const char* account;
        QString expected;
    } cases[] = {
        {"20240320", "3766100005", "2024-04-10"}, // the cut-off day itself
        {"20240321", "3766100005", "2024-05-10"}, // one day later: the next month's row
        {"20240305", "3766100005", "2024-04-10"}, // month "3", not "03"
        {"20241228", "3766100005", "2025-02-10"}, // December past the cut-off: January of the next year
        {"20231228", "3766100005", ""},           // ... which 2024 lacks
        {"20240315", "3766100007", ""},           // no such cycle
        {"20240615", "3766100005", ""},           // no such month
    };
    // The row is chosen by the month of the date, and a date after that row's cut-off moves on one
    // month. 20 March is still on the cut-off and gives 10 April; 21 March gives 10 May. For 28
    // December 2024 the step also changes the year and gives 10 February 2025.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(import::BuscaVencimentoCiclo(index, c.account, c.date), c.expected);
    }
}

TEST_F(LwImportTest, NewLwStatementDatabase)
{
    receive("LW_A.txt", sampleA());
    // One second is taken off because a name stamped in whole seconds could otherwise compare as
    // earlier than a start time that includes milliseconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const import::LwBatchResult r = batch();
    ASSERT_EQ(r.descricao, "");
    EXPECT_EQ(r.imported, QStringList{"LW_A.txt"});
    EXPECT_EQ(import::ResultadoImportacaoLW(r), import::kSucesso);

    ASSERT_EQ(lwDatabases().size(), 1);
    const QString name = lwDatabases()[0];
    const auto parsed = import::parseStatementName(name);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->sequence, 1);
    EXPECT_EQ(parsed->due, QDate(2024, 4, 10));
    EXPECT_EQ(parsed->currency, QChar('L'));
    EXPECT_GE(parsed->imported, before);
    const QString path = lwPath();
    // The tables store card numbers as integers, so the expected text is built from the converted
    // number; leading zeros of the card text would not survive in the database.
    const qint64 c1 = QByteArray(s::card(1).c_str()).toLongLong(),
                 c2 = QByteArray(s::card(2, '7').c_str()).toLongLong(),
                 c3 = QByteArray(s::card(3).c_str()).toLongLong();

    // Four transactions give three card rows, since the first two share a card. The card of the
    // unknown cycle is there although its transaction is not.
    EXPECT_EQ(dbRows(path, "SELECT CMR_NumComp, CMR_NumCartaoPrinc, CMR_CentroDeCusto, CMR_NumCartaoGasto,"
                           " CMR_ContaCliente, CMR_NomePortador, CMR_RegFunc FROM CMR_CardMember ORDER BY rowid"),
              (QStringList{QString("123456789|%1|CC01|%1|50|PORTADOR UM|123").arg(c1),
                           QString("123456789|%1|CC01|%1|70|SEM CICLO|123").arg(c2),
                           QString("999|%1|CC01|%1|50|PORTADOR UM|0").arg(c3)}));
    // One row for each pair of company and card. Every row takes the due date of the file, even
    // that of the card whose own cycle is unknown.
    EXPECT_EQ(dbRows(path, "SELECT EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp, EMP_DtVenc FROM EMP_Empresa"
                           " ORDER BY rowid"),
              (QStringList{QString("123456789|%1|EMPRESA TESTE LTDA|2024-04-10 00:00:00").arg(c1),
                           QString("123456789|%1|EMPRESA TESTE LTDA|2024-04-10 00:00:00").arg(c2),
                           QString("999|%1|OUTRA EMPRESA|2024-04-10 00:00:00").arg(c3)}));
    // The last record with the cost centre decides its row; the description keeps 20 characters.
    // The summary's account is a cost centre too.
    EXPECT_EQ(dbRows(path, "SELECT * FROM CCO_CentroCusto ORDER BY rowid"),
              (QStringList{QString("999|%1|CC01|UM CENTRO COM UMA DE").arg(c3),
                           QString("123456789|%1|CONTA01|CONTA01").arg(c1)}));
    // The record dated with zeros is missing, which leaves three rows. Descriptions are four parts
    // joined by blanks and cut at 120 characters: an only part keeps three trailing blanks, and
    // the long one is 42 + 1 + 42 + 1 + 34 = 120, so its fourth part is lost entirely.
    EXPECT_EQ(dbRows(path, "SELECT TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa, TRA_SinalTransa, TRA_ValTransa,"
                           " TRA_IndGasto, TRA_DescTransa, TRA_NomeEstab, TRA_DataArq, TRA_Export,"
                           " Transaction_Number, TraDataVencimento FROM TRA_Transacao ORDER BY TRA_Id"),
              (QStringList{QString("%1|0|2024-03-01 00:00:00|+|12345|5|COMPRA LOJA   |LOJA CENTRAL|"
                                   "2024-03-15 00:00:00|0|TX0001|10/04/2024")
                               .arg(c1),
                           QString("%1|1|2024-03-01 00:00:00|-|12345|0|A   |LOJA CENTRAL|2024-03-15 00:00:00|0|"
                                   "TX0002|10/04/2024")
                               .arg(c1),
                           QString("%1|0|2024-03-01 00:00:00|+|12345|5|%2|LOJA CENTRAL|2024-03-15 00:00:00|0|TX0004|"
                                   "10/04/2024")
                               .arg(c3)
                               .arg(QString(42, 'X') + ' ' + QString(42, 'Y') + ' ' + QString(34, 'Z'))}));

    const QString archive = importFolder("*.txt").value(0);
    EXPECT_TRUE(QRegularExpression("^LW_A_\\d{14}1\\.txt$").match(archive).hasMatch()) << archive.toStdString();
    EXPECT_EQ(test::readFile(QDir(importDir).filePath(archive)), sampleA());
    // The database and the archive and nothing else: temporary or pending copies must be gone once
    // the batch returns.
    EXPECT_EQ(importFolder().size(), 2);
    EXPECT_TRUE(receptionFiles().isEmpty());

    // The first column joins the company number of the header and the file date: 123456789 and
    // 20240315.
    EXPECT_EQ(rows("SELECT TOV_NrCia, TOV_NomeArq, TOV_DataExpurgo, File_type_indicator, TOV_ArquivoGerado FROM "
                   "TOV_ArquivosImportados"),
              QStringList{"12345678920240315|LW_A.txt|2024-04-10 00:00:00|L|" + name});
    // The count of 4 is that of the layout-1 records read, so it includes the one that produced no
    // transaction row.
    EXPECT_EQ(historyRows(), QStringList{archive + "|" + name + "|2024-03-15 00:00:00|4|0|LW4410 - Real"});
    const QString moment = rows("SELECT TOV_Data FROM TOV_ArquivosImportados").value(0);
    // "LW_A_" is five characters long, so the fourteen after it are the time stamp. It must equal
    // the moment in the register, which means both come from one reading of the clock.
    EXPECT_EQ(archive.mid(5, 14), QDateTime::fromString(moment, "dd/MM/yyyy HH:mm:ss").toString("ddMMyyyyHHmmss"));
    // The renamings made it the current statement.
    EXPECT_EQ(core::session().statementFile(), name);
}

TEST_F(LwImportTest, ATransactionRepeatedInTheFileOfANewDatabaseIsUpdatedInPlace)
{
    // first and again agree in everything but description and establishment, so they are the same
    // transaction; other differs by its number.
    s::Transaction first, other, again;
    other.number = "TX0002";
    again.d1 = "O'UTRA DESCRICAO";
    again.establishment = "LOJA'S";
    // other appears twice without a change, and again comes after it. Two rows in the original
    // order show that a repeat updates the existing row instead of deleting it and adding a new
    // one.
    receive("LW_R.txt", s::file({s::header("123456789", "20240315"), s::layout1(first), s::layout1(other),
                                 s::layout1(again), s::layout1(other), s::layout2({})}));
    ASSERT_EQ(batch().descricao, "");
    const QString path = lwPath();
    // The apostrophes of both texts are dropped on the way in: "O'UTRA" is stored as "OUTRA" and
    // "LOJA'S" as "LOJAS".
    EXPECT_EQ(
        dbRows(path, "SELECT Transaction_Number, TRA_DescTransa, TRA_NomeEstab FROM TRA_Transacao ORDER BY TRA_Id"),
        (QStringList{"TX0001|OUTRA DESCRICAO   |LOJAS", "TX0002|COMPRA LOJA   |LOJA CENTRAL"}));
    // The card index the statement's readers look transactions up by is there.
    EXPECT_EQ(dbRows(path, "EXPLAIN QUERY PLAN SELECT * FROM TRA_Transacao WHERE TRA_NumCartaoGasto = 1")
                  .join(' ')
                  .contains("TRA_Transacao_NumCartaoGasto"),
              true);
}

TEST_F(LwImportTest, MergedIntoTheLwDatabaseOfTheSameDueDateAndLetter)
{
    receive("LW_A.txt", sampleA());
    ASSERT_EQ(batch().descricao, "");
    const QString path = lwPath();
    const qint64 c1 = QByteArray(s::card(1).c_str()).toLongLong();
    // A placeholder of the company, as the master rows of a summary leave it.
    {
        db::Database d = core::openStatement(path);
        // Two placeholders with card 0, one for the company of the next file and one for a company
        // absent from it. Only the first may go when the real rows arrive. The block closes this
        // connection before the next batch needs the database.
        d.exec("INSERT INTO EMP_Empresa (EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp) VALUES (123456789, 0, 'X'),"
               " (555, 0, 'Y')");
    }

    s::Transaction again; // the same six values: updated, not added
    again.d1 = "DESCRICAO NOVA";
    again.holder = "PORTADOR RENOMEADO";
    s::Transaction other = again; // differs in its number only: a row of its own
    other.number = "TX0009";
    // The later file date gets past the register, while 18 March is still before the cut-off of
    // the 20th. The due date therefore stays 10 April and the file goes into the existing
    // database.
    receive("LW_B.txt",
            s::file({s::header("123456789", "20240318"), s::layout1(again), s::layout1(other), s::layout2({})}));
    ASSERT_EQ(batch().descricao, "");
    ASSERT_EQ(lwDatabases().size(), 1);
    // Three transactions from the sample plus TX0009; the repeated TX0001 adds none.
    EXPECT_EQ(dbRows(path, "SELECT count(*) FROM TRA_Transacao"), QStringList{"4"});
    EXPECT_EQ(dbRows(path, "SELECT TRA_DescTransa, TRA_DataArq FROM TRA_Transacao WHERE Transaction_Number = 'TX0001'"),
              QStringList{"DESCRICAO NOVA   |2024-03-18 00:00:00"});
    EXPECT_EQ(dbRows(path, "SELECT count(*) FROM TRA_Transacao WHERE Transaction_Number = 'TX0009'"), QStringList{"1"});
    EXPECT_EQ(
        dbRows(path, QString("SELECT CMR_NomePortador FROM CMR_CardMember WHERE CMR_NumCartaoGasto = %1").arg(c1)),
        QStringList{"PORTADOR RENOMEADO"});
    EXPECT_EQ(dbRows(path, "SELECT EMP_NumComp, EMP_NomeComp FROM EMP_Empresa WHERE EMP_NumCartaoPrinc = 0"),
              QStringList{"555|Y"});
    // Two files, one database: both register rows point to the same statement name.
    EXPECT_EQ(rows("SELECT TOV_ArquivoGerado FROM TOV_ArquivosImportados"), QStringList(2, QFileInfo(path).fileName()));
    EXPECT_EQ(historyRows().size(), 2);

    // Another letter, the same due date: a database of its own.
    receive("LW_C.txt",
            s::file({s::header("123456789", "20240315", "D"), s::layout1(s::Transaction()), s::layout2({})}));
    ASSERT_EQ(batch().descricao, "");
    const QStringList names = lwDatabases();
    ASSERT_EQ(names.size(), 2);
    // The type letter is part of the database name and of the choice of the database to merge
    // into. The sequence goes on to 2 although the due date is the same.
    EXPECT_TRUE(names[1].endsWith("D_LW.DAT"));
    EXPECT_EQ(import::parseStatementName(names[1])->sequence, 2);
    EXPECT_EQ(historyRows().last().section('|', -1), "LW4410 - Real e Dólar");
}

TEST_F(LwImportTest, AFailingFileRollsBackEntirely)
{
    receive("LW_A.txt", sampleA());
    ASSERT_EQ(batch().descricao, "");
    const QString path = lwPath();
    // Rows are compared, not only counted, because the merged file changes the text of an existing
    // transaction and card holder; a partial rollback could leave the counts right.
    const QStringList before = dbRows(path, "SELECT * FROM TRA_Transacao ORDER BY TRA_Id") +
                               dbRows(path, "SELECT * FROM CMR_CardMember ORDER BY rowid") +
                               dbRows(path, "SELECT * FROM EMP_Empresa ORDER BY rowid");
    const QStringList folderBefore = importFolder();

    s::Transaction t;
    t.d1 = "MUDOU";
    t.holder = "MUDOU";
    const QByteArray merged =
        s::file({s::header("123456789", "20240318"), s::layout1(t), s::layout1(t), s::layout2({})});
    // No database with the letter U exists yet, so this file takes the path that creates one,
    // while the other merges into the database of the sample.
    const QByteArray fresh =
        s::file({s::header("123456789", "20240318", "U"), s::layout1(t), s::layout1(t), s::layout2({})});
    const char* stages[] = {"database-created", "rows-midway",     "rows-written",
                            "earlier-removed",  "history-written", "archive-copied"};
    for (const bool isNew : {false, true}) {
        for (const char* stage : stages) {
            // A merge creates no database and so does not reach this stage; running it would fail
            // the check that the stage was reached.
            if (!isNew && QString(stage) == "database-created")
                continue;
            SCOPED_TRACE(std::string(stage) + (isNew ? " new" : " merged"));
            ui::testing::clear();
            receive("LW_B.txt", isNew ? fresh : merged);
            bool reached = false;
            const import::LwBatchResult r = batch([&](const char* at) {
                if (QString(at) == stage) {
                    // Without this flag a renamed or dropped stage would let the import succeed,
                    // and the loop would no longer test a failure there.
                    reached = true;
                    throw Failure(99, "falha de teste");
                }
            });
            ASSERT_TRUE(reached);
            EXPECT_TRUE(r.descricao.contains(QRegularExpression("'Erro Desconhecido no Arquivo LW_B.txt linha \\d'")))
                << r.descricao.toStdString();
            ASSERT_EQ(ui::testing::shown().size(), 1);
            // The box shows the text of the failure followed by its code in brackets.
            EXPECT_EQ(ui::testing::shown()[0].text, "falha de teste(99)");
            EXPECT_EQ(receptionFiles(), QStringList{"LW_B.txt"});
            // Covers the late stages as well: a new database and an archive copy already written
            // must both be taken away again.
            EXPECT_EQ(importFolder(), folderBefore);
            EXPECT_EQ(registerRows().size(), 1);
            EXPECT_EQ(historyRows().size(), 1);
            EXPECT_EQ(dbRows(path, "SELECT * FROM TRA_Transacao ORDER BY TRA_Id") +
                          dbRows(path, "SELECT * FROM CMR_CardMember ORDER BY rowid") +
                          dbRows(path, "SELECT * FROM EMP_Empresa ORDER BY rowid"),
                      before);
        }
    }
    // Mended (here: the failure gone), the file imports.
    receive("LW_B.txt", merged);
    // The same file goes through after eleven failed attempts, so none of them left a register row
    // or a lock that would stop it.
    EXPECT_EQ(batch().descricao, "");
    EXPECT_EQ(registerRows().size(), 2);
}

TEST_F(LwImportTest, TheLineOfAFailureNamesTheLwFile)
{
    receive("LW_A.txt", sampleA());
    const import::LwBatchResult r = batch([&](const char* at) {
        if (QString(at) == "rows-midway")
            throw Failure(5, "x");
    });
    EXPECT_TRUE(r.descricao.contains("'Erro Desconhecido no Arquivo LW_A.txt linha 3'")) << r.descricao.toStdString();
}

TEST_F(LwImportTest, EarlierImportOfTheSameCompanyMonthAndTypeIsReplaced)
{
    const QString outside = QFileInfo(importDir).dir().filePath("fora.txt");
    test::writeFile(outside, "fora");
    {
        db::Database index = core::openIndex();
        // Builds one earlier import: its summary row, its history row and, for a plain name, its
        // archive in the import folder. A name with a path gets no file here, because the only
        // such file was written outside that folder above.
        const auto add = [&](const QString& company, const QString& day, const QString& type, const QString& file) {
            index.exec("INSERT INTO TB_Account_Transactions_Summary3 (CompanyNumber, DataImportacaoArquivo,"
                       " FileTypeName, OriginalFileName) VALUES (?, ?, ?, ?)",
                       {company, day, type, file});
            index.exec("INSERT INTO VemlaHistory (NomeArquivo, TipoArquivo) VALUES (?, ?)", {file, type});
            if (!file.contains('/'))
                test::writeFile(QDir(importDir).filePath(file), "old");
        };
        // Of these six, the first three match company, month and type, on whatever day of March;
        // two of them share one archive. The other three each differ in a single point: month,
        // type or company.
        add("123456789", "2024-03-02", "LW4410 - Real", "LW_OLD_010320240000001.txt");
        add("123456789", "2024-03-28", "LW4410 - Real", "LW_OLD_010320240000001.txt");
        add("123456789", "2024-03-28", "LW4410 - Real", "../fora.txt");
        add("123456789", "2024-02-02", "LW4410 - Real", "LW_FEB_010220240000001.txt");
        add("123456789", "2024-03-02", "LW4410 - Dólar", "LW_USD_010320240000001.txt");
        add("987654321", "2024-03-02", "LW4410 - Real", "LW_OTHER_010320240000001.txt");
    }
    // A file that fails removes nothing.
    receive("LW_A.txt", sampleA());
    // This stage comes after the earlier rows have been removed within the import, so the six rows
    // and the archive can only be there if the removal was undone.
    batch([](const char* at) {
        if (QString(at) == "history-written")
            throw Failure(5, "x");
    });
    EXPECT_EQ(indexRows("SELECT count(*) FROM TB_Account_Transactions_Summary3"), QStringList{"6"});
    EXPECT_TRUE(QFile::exists(QDir(importDir).filePath("LW_OLD_010320240000001.txt")));

    ASSERT_EQ(batch().descricao, "");
    EXPECT_EQ(
        indexRows("SELECT OriginalFileName FROM TB_Account_Transactions_Summary3 ORDER BY rowid"),
        (QStringList{"LW_FEB_010220240000001.txt", "LW_USD_010320240000001.txt", "LW_OTHER_010320240000001.txt"}));
    // The new import's own history row names the database it made, so the filter on a null name
    // leaves just the rows set up by this test.
    EXPECT_EQ(
        indexRows("SELECT NomeArquivo FROM VemlaHistory WHERE NomeArquivoGerado IS NULL ORDER BY rowid"),
        (QStringList{"LW_FEB_010220240000001.txt", "LW_USD_010320240000001.txt", "LW_OTHER_010320240000001.txt"}));
    EXPECT_FALSE(QFile::exists(QDir(importDir).filePath("LW_OLD_010320240000001.txt")));
    EXPECT_TRUE(QFile::exists(QDir(importDir).filePath("LW_FEB_010220240000001.txt")));
    EXPECT_TRUE(QFile::exists(outside)); // plain names only
}

TEST_F(LwImportTest, ArchiveNames)
{
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 9));
    // The name is put in capitals without its extension, then come day, month, year, time and the
    // count: 05032026, 140709 and 3.
    EXPECT_EQ(import::NomeArquivoLW("lw_cia01.txt", at, 3), "LW_CIA01_050320261407093.txt");
    // A doubled extension is removed completely, so the archive does not end up with one in the
    // middle of its name.
    EXPECT_EQ(import::NomeArquivoLW("LW_A.TXT.TXT", at, 1), "LW_A_050320261407091.txt");
    // The count is appended without padding, so 12 makes the run of digits one longer than a count
    // of 3 does.
    EXPECT_EQ(import::NomeArquivoLW("xLWy.Txt", at, 12), "XLWY_0503202614070912.txt");

    // Three files of one batch, in name order without regard to case: counts 3, 2 and 1.
    receive("b_lw_2.txt", s::file({s::header("111111111"), s::layout1({})}));
    receive("A_LW_1.TXT", s::file({s::header("222222222"), s::layout1({})}));
    receive("c_lw_3.txt", s::file({s::header("333333333"), s::layout1({})}));
    const import::LwBatchResult r = batch();
    ASSERT_EQ(r.descricao, "");
    EXPECT_EQ(r.imported, (QStringList{"A_LW_1.TXT", "b_lw_2.txt", "c_lw_3.txt"}));
    const QStringList archives = importFolder("*.txt");
    ASSERT_EQ(archives.size(), 3);
    // The count falls from file to file: the first of three ends in 3, the last in 1. It keeps the
    // names apart even when files of one batch share a second.
    EXPECT_TRUE(archives[0].startsWith("A_LW_1_") && archives[0].endsWith("3.txt"));
    EXPECT_TRUE(archives[1].startsWith("B_LW_2_") && archives[1].endsWith("2.txt"));
    EXPECT_TRUE(archives[2].startsWith("C_LW_3_") && archives[2].endsWith("1.txt"));
}

TEST_F(LwImportTest, WaitingFilesAreListedInNameOrderWithoutRegardToCase)
{
    // Each rejected name misses one condition: the wrong extension, no LW in the name, or a
    // leading dot. The letters may stand anywhere in the name and in either case, as xLWy shows.
    for (const char* f : {"B_LW_1.TXT", "a_lw_2.txt", "lw.csv", "report.txt", "xLWy.TXT", ".lw_hidden.txt"})
        test::writeFile(received(f), "x");
    // A folder with a fitting name must be left out, since the batch would otherwise try to read
    // it as a file.
    QDir().mkpath(received("LW_pasta.txt"));
    EXPECT_EQ(import::ListaArquivosLW(reception.path()), (QStringList{"a_lw_2.txt", "B_LW_1.TXT", "xLWy.TXT"}));
    EXPECT_TRUE(import::ListaArquivosLW("").isEmpty());
    EXPECT_TRUE(import::ListaArquivosLW("  ").isEmpty());
    EXPECT_TRUE(import::ListaArquivosLW(reception.filePath("missing")).isEmpty());
}

TEST_F(LwImportTest, AFileWithoutDueDateGoesToTheIndexOnly)
{
    s::AccountSummary a;
    a.cycleAccount = "";
    receive("LW_N.txt", s::file({s::header(), s::layout1(s::Transaction()), s::layout3(a)}));
    const import::LwBatchResult r = batch();
    ASSERT_EQ(r.descricao, "");
    EXPECT_TRUE(lwDatabases().isEmpty());
    EXPECT_TRUE(registerRows().isEmpty());
    const QString archive = importFolder("*.txt").value(0);
    EXPECT_TRUE(archive.startsWith("LW_N_"));
    // The second field, the statement database, stays empty. The history row and the archive are
    // then the only lasting trace of the file, because the register gets no row either.
    EXPECT_EQ(historyRows(), QStringList{archive + "||2024-03-15 00:00:00|1|0|LW4410 - Real"});
    EXPECT_TRUE(receptionFiles().isEmpty());
}

TEST_F(LwImportTest, RecoveryFinishesOrRemovesInterruptedLwImports)
{
    test::setReceivedDirectory(reception.path());
    const QByteArray bytes = "conteudo";
    // Creates an archive copy as an interrupted import leaves it, under its final name plus the
    // pending suffix.
    const auto pending = [&](const QString& name) {
        return test::writeFile(QDir(importDir).filePath(name + import::kPendingDatabaseSuffix), bytes);
    };
    {
        db::Database index = core::openIndex();
        // A history row with the archive name is what tells a committed import from one that was
        // not. A and C have such a row and B has none.
        index.exec("INSERT INTO VemlaHistory (NomeArquivo) VALUES ('LW_A_010120240000001.txt'),"
                   " ('LW_C_010120240000001.txt')");
    }
    // Committed: the received file with the same bytes goes, the copy gets its name.
    pending("LW_A_010120240000001.txt");
    // The case differs from that of the archive name, so the match between the two must ignore it.
    receive("lw_a.txt", bytes);
    // Not committed: the copy goes, the received file stays.
    pending("LW_B_010120240000001.txt");
    receive("LW_B.txt", bytes);
    // Committed, but the received file of that name has other bytes: it stays.
    pending("LW_C_010120240000001.txt");
    receive("LW_C.txt", "outro");

    // An earlier import's archive set aside: named again while its history row is there, else
    // deleted (the import that replaced it was committed).
    test::writeFile(QDir(importDir).filePath("LW_D_010120240000001.txt" + import::kRemovingSuffix), bytes);
    test::writeFile(QDir(importDir).filePath("LW_E_010120240000001.txt" + import::kRemovingSuffix), bytes);
    {
        db::Database index = core::openIndex();
        index.exec("INSERT INTO VemlaHistory (NomeArquivo) VALUES ('LW_D_010120240000001.txt')");
    }

    import::ConvertEarlierImportFiles(importDir);
    import::RecoverInterruptedImports(importDir);
    // B was never committed and E has been replaced, so both are gone. A, C and D are back under
    // their plain names, with no suffix left on any file.
    EXPECT_EQ(importFolder(),
              (QStringList{"LW_A_010120240000001.txt", "LW_C_010120240000001.txt", "LW_D_010120240000001.txt"}));
    // Only the file of A is deleted, as its import is committed and its bytes match. Deleting C by
    // name alone would lose a file that was never imported.
    EXPECT_EQ(receptionFiles(), (QStringList{"LW_B.txt", "LW_C.txt"}));
}

TEST_F(LwImportTest, TheBatchWaitsForAnotherRun)
{
    receive("LW_A.txt", sampleA());
    {
        // Stands for another run in progress. The batch must refuse with one message instead of
        // waiting inside the call, and must not touch the file.
        core::BusyGuard held;
        const import::LwBatchResult r = batch();
        EXPECT_TRUE(r.refused);
        ASSERT_EQ(ui::testing::shown().size(), 1);
        EXPECT_EQ(ui::testing::shown()[0].text, core::kBusyMessage);
    }
    EXPECT_EQ(receptionFiles(), QStringList{"LW_A.txt"});
    EXPECT_TRUE(registerRows().isEmpty());
}

TEST_F(LwImportTest, DatabaseFailuresKeepTheFile)
{
    receive("LW_A.txt", sampleA());
    ASSERT_EQ(batch().descricao, "");
    const QString path = lwPath();
    // The raw bytes are kept, so the checks below also catch a change that would not show in the
    // rows.
    const QByteArray statement = test::readFile(path);
    s::Transaction t;
    t.number = "NOVA";
    const QByteArray merged = s::file({s::header("123456789", "20240318"), s::layout1(t), s::layout2({})});

    // The LW database in use.
    {
        db::Database holder = core::openStatement(path, db::Mode::ReadOnly);
        ui::testing::clear();
        receive("LW_B.txt", merged);
        const import::LwBatchResult r = batch();
        EXPECT_TRUE(r.descricao.contains("'Erro Desconhecido no Arquivo LW_B.txt linha 0'"));
        ASSERT_EQ(ui::testing::shown().size(), 1);
        EXPECT_TRUE(ui::testing::shown()[0].text.contains("está em uso")) << ui::testing::shown()[0].text.toStdString();
    }
    EXPECT_EQ(test::readFile(path), statement);

    // A damaged LW database of the same due date and letter.
    QFile::rename(path, path + ".bom");
    // Keeps the name, and so the due date and letter by which the database is found, but its
    // content is no database. The import must report it and not overwrite it or start another one
    // beside it.
    test::writeFile(path, QByteArray(8192, 'x'));
    ui::testing::clear();
    EXPECT_TRUE(batch().descricao.contains("'Erro Desconhecido no Arquivo LW_B.txt linha 0'"));
    EXPECT_EQ(test::readFile(path), QByteArray(8192, 'x'));
    // The junk has to go first, since QFile::rename does not replace an existing file and the good
    // database would stay under its .bom name.
    QFile::remove(path);
    QFile::rename(path + ".bom", path);

    // The index database missing, then damaged: the "Erro" box.
    const QString index = core::indexDbPath();
    QFile::rename(index, index + ".bom");
    // Two rounds: with empty content nothing is written and the index is missing; in the second a
    // file of 8192 junk bytes takes its place.
    for (const QByteArray& content : {QByteArray(), QByteArray(8192, 'y')}) {
        if (!content.isEmpty())
            test::writeFile(index, content);
        ui::testing::clear();
        const import::LwBatchResult r = batch();
        EXPECT_TRUE(r.descricao.startsWith(import::kNaoConcluiu));
        ASSERT_EQ(ui::testing::shown().size(), 1);
        EXPECT_EQ(ui::testing::shown()[0].title, "Erro");
        EXPECT_TRUE(ui::testing::shown()[0].text.startsWith("Erro : ")) << ui::testing::shown()[0].text.toStdString();
        // Clears the junk, or anything an attempt may have created, so that the real index can be
        // renamed back after the loop.
        QFile::remove(index);
    }
    QFile::rename(index + ".bom", index);
    EXPECT_EQ(receptionFiles(), QStringList{"LW_B.txt"});
    EXPECT_EQ(registerRows().size(), 1);
    EXPECT_EQ(test::readFile(path), statement);
    // LW_B.txt has been waiting in reception since the first failure and is not received again;
    // with both databases restored it imports.
    EXPECT_EQ(batch().descricao, "");
}

TEST_F(LwImportTest, AReceivedFileThatStaysAfterItsCommitEndsTheBatch)
{
    receive("LW_A.txt", sampleA());
    receive("LW_B.txt", s::file({s::header("123456789", "20240318"), s::layout1({}), s::layout2({})}));
    // Once the first file is committed its name is taken by a folder, which cannot be deleted as a file.
    const import::LwBatchResult r = batch([&](const char* stage) {
        if (QString(stage) == "committed" && QFile::exists(received("LW_A.txt"))) {
            QFile::remove(received("LW_A.txt"));
            // The inner folder keeps the outer one from being empty, so removing it as an empty
            // folder would fail as well.
            QDir().mkpath(received("LW_A.txt/dentro"));
        }
    });
    EXPECT_TRUE(r.descricao.contains(
        "'O arquivo LW_A.txt foi importado, mas não foi possível apagá-lo da pasta de recebimento.'"))
        << r.descricao.toStdString();
    // One box only: the batch stops at this file and does not go on to the second.
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].title, "Erro");
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Critical);
    EXPECT_TRUE(ui::testing::shown()[0].text.startsWith("Erro : O arquivo LW_A.txt foi importado"));
    // The second file waits; the first is registered and has its history row.
    EXPECT_EQ(receptionFiles(), QStringList{"LW_B.txt"});
    EXPECT_EQ(registerRows().size(), 1);
    EXPECT_EQ(historyRows().size(), 1);
    // The copy has its name; the removal of the received file stays recorded.
    EXPECT_TRUE(paths::TempFile::leftovers(importDir, import::kArchiveTag).isEmpty());
    // This row is what lets a later run finish the deletion. Without it the received file, once
    // free again, would merely be refused as already imported.
    EXPECT_EQ(rows("SELECT count(*) FROM qor_pending"), QStringList{"1"});
    // The next import finishes the first and takes the second.
    QDir(received("LW_A.txt")).removeRecursively();
    // With the folder out of the way, one batch settles the pending deletion and then imports
    // LW_B.txt.
    EXPECT_EQ(batch().descricao, "");
    EXPECT_EQ(importFolder("*.txt").size(), 2);
    EXPECT_TRUE(paths::TempFile::leftovers(importDir, import::kArchiveTag).isEmpty());
    EXPECT_EQ(rows("SELECT count(*) FROM qor_pending"), QStringList{"0"});
}

TEST_F(LwImportTest, TheAutomaticExportSeesTheCommittedStatement)
{
    configure(reception.path(), true);
    // The callback holds a reference to this local list, so it is reset right after the batch.
    // Left in place, a later test would write to a list that no longer exists.
    QStringList exported;
    import::SetAutomaticExport([&] {
        const QString name = core::session().statementFile();
    db::Database d = core::openStatement(QDir(importDir).filePath(name), db::Mode::ReadOnly);
    // The count is read through a connection of its own, which sees committed rows only. Three is
    // the number of dated transactions in the sample.
    exported << name + "|" + d.scalar("SELECT count(*) FROM TRA_Transacao").toString();
    // The export fails after the commit, so the failure may show a message but must neither roll
    // back the import nor put the file back into reception.
    throw Failure(71, "destino indisponível");
});
receive("LW_A.txt", sampleA());
const import::LwBatchResult r = batch();
import::SetAutomaticExport({});
// The failed export does not undo the import; it says so itself.
EXPECT_EQ(r.descricao, "");
EXPECT_EQ(exported, QStringList{lwDatabases().value(0) + "|3"});
ASSERT_EQ(ui::testing::shown().size(), 1);
EXPECT_TRUE(ui::testing::shown()[0].text.contains("exportação automática falhou"));
EXPECT_TRUE(receptionFiles().isEmpty());
}

TEST_F(LwImportTest, AFileThatCannotBeReadFailsAlsoWhenIgnored)
{
    receive("LW_A.txt", sampleA());
    import::LwFile file;
    // A successful read first, so that the scratch table holds six known lines before the failing
    // reads.
    ASSERT_EQ(import::LeArquivoLW4410(received("LW_A.txt"), file), "");
    // Ignore must not turn a missing file into an empty but valid one: both answers have to return
    // the error.
    for (const int answer : {int(ui::Ignore), int(ui::Abort)}) {
        SCOPED_TRACE(answer);
        ui::testing::clear();
        ui::testing::queueAnswer(answer);
        const QString error = import::LeArquivoLW4410(received("LW_FALTA.txt"), file);
        EXPECT_TRUE(error.startsWith("Arquivo não encontrado: ")) << error.toStdString();
        ASSERT_EQ(ui::testing::shown().size(), 1);
        EXPECT_TRUE(ui::testing::shown()[0].text.startsWith("Ocorreu o seguinte erro de importação (LW4410) :"));
        EXPECT_EQ(ui::testing::shown()[0].style, ui::AbortRetryIgnore | ui::Exclamation);
        // The lines of the file read before are still those of the scratch table.
        EXPECT_EQ(indexRows("SELECT count(*) FROM ImportaTexto"), QStringList{"6"});
    }
}
