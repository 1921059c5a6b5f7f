/*
 * Runs SaveData against a small statement database and compares the files it leaves in the output
 * folder with lines written out here. The tests start from request(), tick the file types they
 * want, and read the returned text, which is empty on success and otherwise the message for the
 * user. The office and english flags pick the variant, that is the extension, separator and
 * decimal mark. The first tests pin the content of the four file types. The later ones cover empty
 * queries, unusable databases and folders, a full disk, progress, and recovery through the index
 * database, mainly to show that a failed run neither damages an older file nor leaves a partial
 * one.
 */
#include "export/DelimitedExport.h"
#include "core/Databases.h"
#include "core/PendingWork.h"
#include "export/AssistantValues.h"
#include "export/TextExportFile.h"
#include "platform/ui/Ui.h"
#include "tests/export/AssistantFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace qor;
using namespace qor::exporting;

namespace {

class DelimitedExportTest : public test::AssistantTest {
protected:
    // No file type is ticked in the returned request, so a test that sets none gets no file. The
    // folder is put directly before the file name, so a test that replaces it must end it with
    // "/".
    AssistantRequest request(bool office, bool english) const
    {
        AssistantRequest r;
        r.selection = fx->selection;
        r.statement = test::kAssistantStatement;
        r.rowText = test::kAssistantRowText;
        r.folder = fx->folder();
        r.office = office;
        r.english = english;
        return r;
    }
};

// The expected file name and lines for one pair of flags. The lines are ordinary text here and are
// turned into Windows-1252 with CRLF ends only when compared.
struct VariantCase {
    bool office, english;
    QString file;
    QStringList lines;
};

} // namespace

// The first case has english without office and still gets ";" and a TXT file: the comma needs
// both flags. Quotes follow the separator. With ";" the name "JO/ÃO; ŁUK" is quoted, with "," it
// is "SILVA, ANA" instead.
TEST_F(DelimitedExportTest, CardHoldersInEveryVariant)
{
    // No caption contains ";" or ",", so the English header can be made by a plain replacement.
    const QString header = "Data Renovacao;Data Geracao;Company;Cartao Principal;Centro de Custo;Cartao de Gasto;"
                           "Nome Portador;Registro Funcionario;Data Cancelamento";
    const VariantCase cases[] = {
        {false,
         true,
         "VemlaCartaoCancel240310.TXT",
         {header, "", ";15/03/2024;10;376600000000001;A-10;376698765432109;\"JO/ÃO; ŁUK\";F002;29/02/2024",
          "05/03/2020;15/03/2024;10;376600000000001;0012;376612345678901;SILVA, ANA;F001;"}},
        {true,
         false,
         "VemlaCartaoCancel240310.CSV",
         {header, "", ";15/03/2024;10;376600000000001;A-10;376698765432109;\"JO/ÃO; ŁUK\";F002;29/02/2024",
          "05/03/2020;15/03/2024;10;376600000000001;0012;376612345678901;SILVA, ANA;F001;"}},
        {true,
         true,
         "VemlaCartaoCancel240310.CSV",
         {QString(header).replace(';', ','), "",
          ",15/03/2024,10,376600000000001,A-10,376698765432109,JO/ÃO; ŁUK,F002,29/02/2024",
          "05/03/2020,15/03/2024,10,376600000000001,0012,376612345678901,\"SILVA, ANA\",F001,"}},
    };
    for (const VariantCase& c : cases) {
        AssistantRequest r = request(c.office, c.english);
        r.selection.ticked.cardHolders = true;
        ASSERT_EQ(SaveData(r), "");
        // Latin-1 maps each byte to one character, so this is still a comparison of bytes but
        // prints readable text when it fails.
        EXPECT_EQ(QString::fromLatin1(test::readFile(fx->out(c.file))), QString::fromLatin1(test::Cp1252Lines(c.lines)))
            << c.file.toStdString();
        EXPECT_EQ(outFiles(), QStringList{c.file});
        // The two CSV variants share a name. Without the removal, a variant that wrote nothing
        // could pass on the file of the one before it.
        QFile::remove(fx->out(c.file));
    }
}

// The sums go by currency and sign alone, whatever the industry code. ANA's dollar rows of 20 and
// 3 give 23 in debits, although the first is a payment of code 14. SILVA's R$ rows of 1234,56 and
// 7 give 1241,56, although the second has code 13. The per-card statements sort these same codes
// differently.
TEST_F(DelimitedExportTest, SummaryOneLinePerCardInEveryVariant)
{
    // Captions are joined without a blank after the separator, while the data lines have one. The
    // leading blanks in the tenth and twelfth captions belong to the expected bytes.
    const QStringList captions = {
        "Cartao de Gasto", "Nome Portador",    "Saldo Anterior R$",          "Créditos R$",
        "Débitos R$",      "Saldo Antual R$",  "Saldo Anterior US$",         "Créditos US$",
        "Débitos US$",     " Saldo Atual US$", "Total a Pagar US$ Conv. R$", " Total a Pagar R$"};
    // ANA: dollars only (the R$ sums are "0"); JO/ÃO: no transaction; SILVA: R$ credit written
    // negative, a previous balance with "-" appended.
    const QStringList portuguese = {
        captions.join(';'), "", "376655555512345; ANA; 0; 0; 0; 2,5-; 1-; 0; 23; 20; 56,9; 54,4",
        "376698765432109; \"JO/ÃO; ŁUK\"; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0",
        "376612345678901; SILVA, ANA; 10-; -123,45; 1241,56; 1111,11; 0; -10,5; 50; 39,5; 112,38; 1223,49"};
    const QStringList english = {
        captions.join(','), "", "376655555512345, ANA, 0, 0, 0, 2.5-, 1-, 0, 23, 20, 56.9, 54.4",
        "376698765432109, JO/ÃO; ŁUK, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0",
        "376612345678901, \"SILVA, ANA\", 10-, -123.45, 1241.56, 1111.11, 0, -10.5, 50, 39.5, 112.38, 1223.49"};
    const VariantCase cases[] = {{false, false, "VemlaSumario240310.TXT", portuguese},
                                 {true, false, "VemlaSumario240310.CSV", portuguese},
                                 {true, true, "VemlaSumario240310.CSV", english}};
    for (const VariantCase& c : cases) {
        AssistantRequest r = request(c.office, c.english);
        r.selection.ticked.summary = true;
        ASSERT_EQ(SaveData(r), "");
        EXPECT_EQ(test::readFile(fx->out(c.file)), test::Cp1252Lines(c.lines)) << c.file.toStdString();
        QFile::remove(fx->out(c.file));
    }
}

// Amounts are stored in hundredths and written without trailing zeros: 15050 becomes 150,5. It
// lands in the eighth column, the dollar credits, because of the missing currency code and the
// blank sign.
TEST_F(DelimitedExportTest, SummaryOfOneRecordAndOfAbsentCodes)
{
    // One card, one record: its line is written after the last record. A blank sign counts as a
    // credit without "-", an absent currency code as dollars.
    fx->statement(test::kAssistantStatement,
                  "DELETE FROM TRA_Transacao; DELETE FROM CMR_CardMember WHERE CMR_NomePortador <> 'ANA';"
                  "INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_SinalTransa, TRA_ValTransa)"
                  " VALUES (376655555512345, NULL, ' ', 15050);");
    AssistantRequest r = request(false, false);
    r.selection.ticked.summary = true;
    ASSERT_EQ(SaveData(r), "");
    const QStringList lines = QString::fromLatin1(test::readFile(fx->out("VemlaSumario240310.TXT"))).split('\n');
    // Captions, the blank line, the card, and the empty piece after the last line end. Splitting
    // at "\n" alone leaves the "\r" on the line compared next.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[2], "376655555512345; ANA; 0; 0; 0; 2,5-; 1-; 150,5; 0; 20; 56,9; 54,4\r");
}

// One line for each transaction, with the card's balances repeated on it. A negative amount has
// its "-" at the end, as in 123,45-, unlike the summed credits of the summary. A description with
// quotation marks is quoted and its marks doubled even when it holds no separator.
TEST_F(DelimitedExportTest, StatementInEveryVariant)
{
    const QString header = "Cartao de Gasto;Cartao Principal;Centro de Custo;Codigo Moeda;Nome Portador;Valor "
                           "Transacao;Industria Gasto;TRA_DescTransa;Taxa Conv USD para Real;Saldo USD Conv Real;"
                           "Saldo Anterior Real;Saldo Pagar Real;Saldo Anterior USD;Saldo Pagar USD;Data Transacao;"
                           "Data Vencimento";
    // ANA's rows are all in dollars, so the currency code is part of the shared start. SILVA has
    // both currencies and gets the code line by line.
    const QString ana = "376655555512345;376600000000001;0012;1;ANA;";
    const QString anaTail = ";2,845;56,9;0;2,5-;1-;20;";
    const QString silva = "376612345678901;376600000000001;0012;";
    const QString silvaTail = ";2,845;112,38;10-;1111,11;0;39,5;";
    const QStringList portuguese = {
        header, "", ana + "20;14;PAGTO 1.5" + anaTail + "05/03/2024;10/03/2024",
        ana + "3;4;TAXI" + anaTail + "06/03/2024;10/03/2024",
        // A card without transactions: amount 0, empty transaction fields.
        "376698765432109;376600000000001;A-10;;\"JO/ÃO; ŁUK\";0;;;2,845;0;0;0;0;0;;10/03/2024",
        silva + "0;SILVA, ANA;123,45-;11;PAGAMENTO" + silvaTail + "01/03/2024;10/03/2024",
        silva + "0;SILVA, ANA;1234,56;5;Hotel Rio. RJ" + silvaTail + "02/03/2024;10/03/2024",
        silva + "0;SILVA, ANA;7;13;ANUIDADE" + silvaTail + "07/03/2024;10/03/2024",
        silva + "1;SILVA, ANA;50;13;\"HOTEL \"\"NY\"\"\"" + silvaTail + "03/03/2024;10/03/2024",
        silva + "1;SILVA, ANA;10,5-;7;REEMBOLSO" + silvaTail + "04/03/2024;10/03/2024"};
    QStringList english;
    for (const QString& l : portuguese) {
        QString e = l;
        // The order matters: decimal commas become points first, then ";" becomes ",". The other
        // way round, the new separators would turn into points too. The replacement also hits the
        // commas and semicolons inside names, which the lines after the loop put right.
        e.replace(',', '.').replace(';', ',');
        english << e;
    }
    // Only the holder's comma needs quotes in English; the ";" of JO/ÃO no more.
    english[4] = "376698765432109,376600000000001,A-10,,JO/ÃO; ŁUK,0,,,2.845,0,0,0,0,0,,10/03/2024";
    for (int i = 5; i < 10; ++i)
        english[i].replace("SILVA. ANA", "\"SILVA, ANA\"");
    const VariantCase cases[] = {{false, false, "VemlaExtrato240310.TXT", portuguese},
                                 {true, false, "VemlaExtrato240310.CSV", portuguese},
                                 {true, true, "VemlaExtrato240310.CSV", english}};
    for (const VariantCase& c : cases) {
        AssistantRequest r = request(c.office, c.english);
        r.selection.ticked.statement = true;
        ASSERT_EQ(SaveData(r), "");
        EXPECT_EQ(test::readFile(fx->out(c.file)), test::Cp1252Lines(c.lines)) << c.file.toStdString();
        QFile::remove(fx->out(c.file));
    }
}

// Only the TXT variant adds the cost centre's name, as in "0012 - VENDAS"; a centre without a name
// keeps the bare " - ". The conversion rate is filled for dollar rows and left empty for R$ rows
// and for the card without transactions.
TEST_F(DelimitedExportTest, DetailedExpensesInEveryVariant)
{
    const QString captions = "Cartao de Gasto;Nome Portador;Company;Centro de Custo;Matricula;Industria Gasto;Data "
                             "Transacao;TRA_DescTransa;Codigo Moeda;Valor Transacao";
    const QString silva = "376612345678901;SILVA, ANA;10;0012 - VENDAS;F001;";
    const QStringList text = {captions + ";Taxa Conv USD para Real",
                              "376655555512345;ANA;10;0012 - VENDAS;;14;05/03/2024;PAGTO 1.5;1;20;2,845",
                              "376655555512345;ANA;10;0012 - VENDAS;;4;06/03/2024;TAXI;1;3;2,845",
                              "376698765432109;\"JO/ÃO; ŁUK\";10;A-10 - ;F002;;;;;0;",
                              silva + "11;01/03/2024;PAGAMENTO;0;123,45-;",
                              silva + "5;02/03/2024;Hotel Rio. RJ;0;1234,56;",
                              silva + "13;07/03/2024;ANUIDADE;0;7;",
                              silva + "13;03/03/2024;\"HOTEL \"\"NY\"\"\";1;50;2,845",
                              silva + "7;04/03/2024;REEMBOLSO;1;10,5-;2,845"};
    // The Portuguese CSV differs from the TXT lines only in the cost centre, so it is derived from
    // them. The caption line holds neither text and passes through unchanged.
    QStringList portuguese = text;
    for (QString& l : portuguese)
        l.replace(" - VENDAS", "").replace("A-10 - ", "A-10");
    // Written out in full because the rate column is set off with ";" here too, while the other
    // columns use ",". A replacement over the whole line would not give that.
    const QStringList english = {
        QString(captions).replace(';', ',') + ";Taxa Conv USD para Real",
        "376655555512345,ANA,10,0012,,14,05/03/2024,PAGTO 1.5,1,20;2.845",
        "376655555512345,ANA,10,0012,,4,06/03/2024,TAXI,1,3;2.845",
        "376698765432109,JO/ÃO; ŁUK,10,A-10,F002,,,,,0;",
        "376612345678901,\"SILVA, ANA\",10,0012,F001,11,01/03/2024,PAGAMENTO,0,123.45-;",
        "376612345678901,\"SILVA, ANA\",10,0012,F001,5,02/03/2024,Hotel Rio. RJ,0,1234.56;",
        "376612345678901,\"SILVA, ANA\",10,0012,F001,13,07/03/2024,ANUIDADE,0,7;",
        "376612345678901,\"SILVA, ANA\",10,0012,F001,13,03/03/2024,\"HOTEL \"\"NY\"\"\",1,50;2.845",
        "376612345678901,\"SILVA, ANA\",10,0012,F001,7,04/03/2024,REEMBOLSO,1,10.5-;2.845"};
    const VariantCase cases[] = {{false, false, "VemlaDesp240310.TXT", text},
                                 {true, false, "VemlaDesp240310.CSV", portuguese},
                                 {true, true, "VemlaDesp240310.CSV", english}};
    for (const VariantCase& c : cases) {
        AssistantRequest r = request(c.office, c.english);
        r.selection.ticked.detailedExpenses = true;
        ASSERT_EQ(SaveData(r), "");
        EXPECT_EQ(test::readFile(fx->out(c.file)), test::Cp1252Lines(c.lines)) << c.file.toStdString();
        QFile::remove(fx->out(c.file));
    }
}

TEST_F(DelimitedExportTest, CodePageAndLineEnds)
{
    AssistantRequest r = request(false, false);
    r.selection.ticked.cardHolders = true;
    ASSERT_EQ(SaveData(r), "");
    const QByteArray bytes = test::readFile(fx->out("VemlaCartaoCancel240310.TXT"));
    // "Ã" is one Windows-1252 byte, "Ł" has none and becomes "?".
    EXPECT_TRUE(bytes.contains(QByteArray("\"JO/\xC3O; ?UK\"")));
    // Four lines are the header, the blank line and two holders, the last one ended as well. The
    // equal count of "\n" shows that none stands without its "\r".
    EXPECT_EQ(bytes.count("\r\n"), 4);
    EXPECT_EQ(bytes.count('\n'), 4);
}

// Neither case is reported as an error: the result is empty both times. With nothing ticked no
// message appears either, while a missing statement is told in a message box.
TEST_F(DelimitedExportTest, NothingTickedOrNoStatement)
{
    EXPECT_EQ(SaveData(request(false, false)), "");
    EXPECT_TRUE(outFiles().isEmpty());
    EXPECT_TRUE(ui::testing::shown().isEmpty());

    AssistantRequest r = request(false, false);
    r.selection.ticked.summary = true;
    // A name of blanks only counts as no statement.
    r.statement = "  ";
    EXPECT_EQ(SaveData(r), "");
    EXPECT_TRUE(outFiles().isEmpty());
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_EQ(ui::testing::shown()[0].text, "Selecione uma linha na tela de Histórico dos Arquivos Importados");
    EXPECT_EQ(ui::testing::shown()[0].title, "Sorbela - Vidariziz");
    EXPECT_EQ(ui::testing::shown()[0].style, ui::Critical);
}

// The types run in a fixed order, and an empty query ends the run there. A file finished earlier
// stays, the older file of the empty type is not touched, and the types still to come are not
// started.
TEST_F(DelimitedExportTest, EmptyQueryWritesNothingAndKeepsAnOlderFile)
{
    const QString older = test::writeFile(fx->out("VemlaSumario240310.TXT"), "OLD\r\n");
    fx->statement(test::kAssistantStatement, "DELETE FROM CMR_CardMember;");
    AssistantRequest r = request(false, false);
    r.selection.ticked.cardHolders = true; // written first
    r.selection.ticked.summary = true;     // empty: the types after it are not written
    r.selection.ticked.statement = true;
    EXPECT_EQ(SaveData(r), "Não há dados para EXPORTAR.");
    EXPECT_EQ(test::readFile(older), "OLD\r\n");
    EXPECT_EQ(outFiles(), (QStringList{"VemlaCartaoCancel240310.TXT", "VemlaSumario240310.TXT"}));
}

// Unlike the numbered per-card files, these have the same name whenever the same request is
// repeated, so a new run must take the place of the old file.
TEST_F(DelimitedExportTest, ReplacesAnOlderFileOfTheName)
{
    test::writeFile(fx->out("VemlaExtrato240310.TXT"), QByteArray(100000, 'x'));
    AssistantRequest r = request(false, false);
    r.selection.ticked.statement = true;
    ASSERT_EQ(SaveData(r), "");
    EXPECT_TRUE(test::readFile(fx->out("VemlaExtrato240310.TXT")).startsWith("Cartao de Gasto;"));
    EXPECT_EQ(outFiles(), QStringList{"VemlaExtrato240310.TXT"});
}

TEST_F(DelimitedExportTest, RunsOnTheStatementTheQueryWasBuiltFor)
{
    // The history selection moved on after the report window built its queries: the filters
    // belong to their statement, whose rows are written.
    const QString other = "Vemla002_20240410_20240415101010.DAT";
    fx->statement(other, "DELETE FROM CMR_CardMember;");
    // Session and request now both name the emptied statement. Only r.selection still belongs to
    // the first one.
    core::session().setStatementFile(other);
    AssistantRequest r = request(false, false);
    r.statement = other;
    r.selection.ticked.summary = true;
    ASSERT_EQ(SaveData(r), "");
    // Captions, blank line and three cards make five line ends. Had the emptied statement been
    // read, SaveData would have returned the message for no data instead.
    EXPECT_EQ(test::readFile(fx->out("VemlaSumario240310.TXT")).count("\r\n"), 5);
}

// The three causes give the same message, because the user can do no more than learn which
// statement could not be opened. SQLite reports a file that is no database only when it is first
// read, so a successful open alone proves nothing.
TEST_F(DelimitedExportTest, DatabaseFailuresWriteNothing)
{
    const QString older = test::writeFile(fx->out("VemlaExtrato240310.TXT"), "OLD\r\n");
    const QString expected = "Não foi possível abrir o banco de dados " + test::kAssistantStatement + ".";
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    // Lives outside the cases so that the lock outlasts spoil and still holds while SaveData runs.
    std::unique_ptr<db::Database> locker;
    const Case cases[] = {
        {"missing", [&] { QFile::remove(fx->path(test::kAssistantStatement)); }},
        {"not a database", [&] { test::writeFile(fx->path(test::kAssistantStatement), QByteArray(8192, char(0x5A))); }},
        {"locked",
         [&] {
             locker = std::make_unique<db::Database>(core::openStatement(fx->path(test::kAssistantStatement)));
             locker->exec("BEGIN EXCLUSIVE");
         }},
    };
    for (const Case& c : cases) {
        // Builds the statement anew for each case, since the one before may have deleted or
        // overwritten it.
        fx->statement(test::kAssistantStatement);
        c.spoil();
        AssistantRequest r = request(false, false);
        r.selection.ticked.statement = true;
        // Keeps the locked case from sitting through the normal wait.
        r.busyTimeoutMs = 50;
        EXPECT_EQ(SaveData(r), expected) << c.what;
        EXPECT_EQ(test::readFile(older), "OLD\r\n") << c.what;
        EXPECT_EQ(outFiles(), QStringList{"VemlaExtrato240310.TXT"}) << c.what;
        // The lock must be gone before the next round or the fixture's cleanup touches the
        // database.
        if (locker) {
            locker->rollback();
            locker.reset();
        }
    }
}

// SaveData must report the full path it could not write. It must not create the missing folder,
// nor change the file that stands where a folder was expected.
TEST_F(DelimitedExportTest, UnwritableFoldersWriteNothing)
{
    // A folder removed after it was chosen, and a "folder" that is a file.
    const QString file = test::writeFile(fx->out("plain.txt"), "x");
    for (const QString& folder : {fx->inst.app() + "/Removida/", file + "/"}) {
        AssistantRequest r = request(true, false);
        r.folder = folder;
        r.selection.ticked.summary = true;
        EXPECT_EQ(SaveData(r), "Não foi possível gravar o arquivo " + folder + "VemlaSumario240310.CSV.");
    }
    EXPECT_EQ(outFiles(), QStringList{"plain.txt"});
    EXPECT_FALSE(QDir(fx->inst.app() + "/Removida").exists());
}

TEST_F(DelimitedExportTest, DiskFullKeepsTheOlderFile)
{
    // A full disk: the output folder on a file system of one page, which the older file takes. (A
    // file-size limit of the process would stop the index database's records too.)
    QProcess mount;
    // Mounting needs rights that a normal user often lacks, so the test is skipped rather than
    // failed without them.
    mount.start("mount", {"-t", "tmpfs", "-o", "size=4k,mode=0700", "tmpfs", fx->outDir});
    if (!mount.waitForFinished() || mount.exitCode() != 0)
        GTEST_SKIP() << "a full disk needs a tmpfs mount: " << mount.readAllStandardError().toStdString();
    // Runs on every way out of the test body, a failed ASSERT included, and before the fixture's
    // TearDown, which would otherwise meet a mounted folder.
    const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {fx->outDir}); });
    // Has to follow the mount, which hides whatever the folder held before.
    const QString older = test::writeFile(fx->out("VemlaExtrato240310.TXT"), "OLD\r\n");
    AssistantRequest r = request(false, false);
    r.selection.ticked.statement = true;
    const QString result = SaveData(r);
    // The message names the file the user expects, not the temporary one the data goes to first.
    EXPECT_EQ(result, "Não foi possível gravar o arquivo " + older + ".");
    EXPECT_EQ(test::readFile(older), "OLD\r\n");
    EXPECT_EQ(outFiles(), QStringList{"VemlaExtrato240310.TXT"});
}

TEST_F(DelimitedExportTest, BarAdvancesByPercentages)
{
    QVector<QPair<qint64, qint64>> calls;
    AssistantRequest r = request(false, false);
    r.selection.ticked.statement = true;
    r.progress = [&](qint64 v, qint64 m) { calls.append({v, m}); };
    ASSERT_EQ(SaveData(r), "");
    ASSERT_FALSE(calls.isEmpty());
    // The maximum is the number of records: two for ANA, one for the card without transactions and
    // five for SILVA, eight in all.
    EXPECT_EQ(calls.front(), (QPair<qint64, qint64>(0, 8)));
    EXPECT_EQ(calls.back(), (QPair<qint64, qint64>(8, 8)));
    // Strictly rising values mean the callback is not called again for a position already shown.
    for (int i = 1; i < calls.size(); ++i)
        EXPECT_GT(calls[i].first, calls[i - 1].first);
}

// Stopped between the commit of its renames and the renames (as by a crash there), then its file
// deleted or replaced by a copy of itself: the next recovery names the copy, or tells once of the
// lost file; either way the next run writes to any folder.
TEST_F(DelimitedExportTest, AFileLostAfterTheCommitIsToldOnceAndTheNextRunWritesAnywhere)
{
    const QString file = "VemlaCartaoCancel240310.CSV";
    for (const bool lost : {true, false}) {
        SCOPED_TRACE(lost ? "deleted" : "replaced by a copy");
        // Hidden entries are included because the temporary file may be one; a leftover would
        // upset the count of one below.
        for (const QString& f : QDir(fx->outDir).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(fx->out(f));
        AssistantRequest r = request(true, false);
        r.selection.ticked.cardHolders = true;
        // The hook runs once the renames are recorded in the index but before they are made.
        // Throwing there leaves a complete temporary file and a record that still asks for its
        // rename.
        exporting::testing::setFileBatchRecordedHook([] { throw std::runtime_error("parada"); });
        EXPECT_NE(SaveData(r), "");
        // Cleared at once, because the later SaveData of this round would stop at the same point.
        exporting::testing::setFileBatchRecordedHook({});
        const QStringList temps = QDir(fx->outDir).entryList(QDir::Files | QDir::Hidden);
        ASSERT_EQ(temps.size(), 1);
        const QString temp = fx->out(temps[0]);
        if (lost) {
            QFile::remove(temp);
        } else {
            // Copying before removing means both files exist for a moment, so the copy cannot be
            // the same file to the file system. It ends up with the old name and bytes, and
            // recovery has to accept it on those.
            QFile::copy(temp, temp + ".copia");
            QFile::remove(temp);
            QFile::rename(temp + ".copia", temp);
        }

        db::Database index = core::openIndex();
        const core::RecoveryReport told = core::FinishPendingWork(index);
        // Nothing may stay pending in either case: a lost file is settled by telling of it, not by
        // trying again later.
        EXPECT_EQ(told.notDone, QStringList());
        ASSERT_EQ(told.lost.size(), lost ? 1 : 0);
        if (lost) {
            // The report gives the final name, which the user knows, not the temporary one.
            EXPECT_TRUE(told.lost[0].startsWith("Assistente de Exportação: o arquivo " + fx->out(file)))
                << told.lost[0].toStdString();
        }
        EXPECT_EQ(outFiles(), lost ? QStringList() : QStringList{file});
        EXPECT_TRUE(core::FinishPendingWork(index).isEmpty()); // told once

        // A different folder shows that the settled record no longer holds up a run, wherever it
        // writes.
        QTemporaryDir other;
        r.folder = other.path() + '/';
        EXPECT_EQ(SaveData(r), "");
        EXPECT_TRUE(QFileInfo::exists(QDir(other.path()).filePath(file)));
    }
}
