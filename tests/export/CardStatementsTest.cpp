#include "export/CardStatements.h"
#include "core/SetupFolders.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Ui.h"
#include "tests/export/AssistantFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace qor;
using namespace qor::exporting;

namespace {

QString sp(int n)
{
    return QString(n, ' ');
}

const QString kRule = QString(68, '=');
const QString kColumns = "Nº do Cartão" + sp(10) + "Nome" + sp(22) + "CC" + sp(9) + "Matricula";
const QString kLineHeader = "Data" + sp(5) + "Descrição" + sp(41) + "Valor";
const QString kRealHeader =
    "S. Ant R$" + sp(9) + "Cred R$" + sp(5) + "Deb  R$" + sp(3) + "(1)S At.R$" + sp(3) + "(1+2)Tot Pag R$";
const QString kDollarHeader =
    "S. Ant US$" + sp(7) + "Cred US$" + sp(5) + "Deb US$" + sp(3) + "   S At.US$" + sp(3) + "(2)US$ Conv R$";
const QString kRateLine = "Taxa de Conversão do US$" + sp(10) + "R$" + sp(11) + "2,85";

QStringList heading(const QString& cardLine)
{
    return {"",
            "\t\t\tDAVONIA CARTOES S.A.",
            "\t\t\tAV. PAULISTA, 1000",
            "Descrição de Despesas   BELA VISTA - SÃO PAULO - SP",
            "\t\t\t01310-100 TEL (11) 4000-0000",
            "",
            kColumns,
            "",
            cardLine,
            "",
            kLineHeader,
            ""};
}

// ANA: two dollar rows, the first a payment of code 14 (an R$ credit); R$ due negative.
const QStringList kAna =
    heading("376655555512345" + sp(7) + "ANA" + sp(23) + "0012" + sp(7)) +
    QStringList{"05/03/24 PAGTO 1.5" + sp(37) + sp(8) + "20,00",
                "06/03/24 TAXI" + sp(42) + sp(9) + "3,00",
                sp(9) + "Total em US$" + sp(33) + sp(2) + sp(8) + "3,00",
                "",
                "",
                kRule,
                kRealHeader,
                sp(9) + "0,00" + sp(8) + "20,00" + sp(9) + "0,00" + sp(8) + "-2,50" + sp(8) + "54,40",
                "",
                kDollarHeader,
                sp(8) + "-1,00" + sp(9) + "0,00" + sp(9) + "3,00" + sp(8) + "20,00" + sp(8) + "56,90",
                "",
                kRateLine,
                kRule};

// JO/ÃO: no transactions, another card follows.
const QStringList kJoao = heading("376698765432109" + sp(7) + "JO/ÃO; ŁUK" + sp(16) + "A-10" + sp(7) + "F002") +
                          QStringList{"01/01/00" + sp(56) + "0,00",
                                      sp(9) + "Total em R$" + sp(34) + sp(2) + sp(8) + "0,00",
                                      "",
                                      "",
                                      "",
                                      kRule,
                                      kRealHeader,
                                      (sp(9) + "0,00").repeated(5),
                                      "",
                                      kDollarHeader,
                                      (sp(9) + "0,00").repeated(5),
                                      "",
                                      kRateLine,
                                      kRule};

// SILVA: R$ rows (a payment 11, a debit, a code 13 that counts in dollars), then dollar rows (a
// payment 13, a credit); the last card of the query.
const QStringList kSilva =
    heading("376612345678901" + sp(7) + "SILVA, ANA" + sp(16) + "0012" + sp(7) + "F001") +
    QStringList{"01/03/24 PAGAMENTO" + sp(37) + sp(6) + "-123,45",
                "02/03/24 Hotel Rio. RJ" + sp(33) + sp(5) + "1.234,56",
                "07/03/24 ANUIDADE" + sp(38) + sp(9) + "7,00",
                sp(9) + "Total em R$" + sp(34) + sp(2) + sp(4) + "1.234,56",
                "",
                "03/03/24 HOTEL \"NY\"" + sp(36) + sp(8) + "50,00",
                "04/03/24 REEMBOLSO" + sp(37) + sp(7) + "-10,50",
                sp(9) + "Total em US$" + sp(33) + sp(2) + sp(6) + "-10,50",
                "",
                "",
                kRule,
                kRealHeader,
                sp(7) + "-10,00" + sp(7) + "123,45" + sp(5) + "1.234,56" + sp(5) + "1.111,11" + sp(5) + "1.223,49",
                "",
                kDollarHeader,
                sp(9) + "0,00" + sp(8) + "67,50" + sp(9) + "0,00" + sp(8) + "39,50" + sp(7) + "112,38",
                "",
                kRateLine,
                kRule};

class CardStatementsTest : public test::AssistantTest {
protected:
    CardStatementFiles files() const
    {
        CardStatementFiles f;
        f.database = fx->path(test::kAssistantStatement);
        f.key = core::modelKey();
        f.query = fx->selection.gstrSqlExtrato;
        f.folder = fx->folder();
        f.headings.line[0] = "DAVONIA CARTOES S.A.";
        f.headings.line[1] = "AV. PAULISTA, 1000";
        f.headings.line[2] = "BELA VISTA - SÃO PAULO - SP";
        f.headings.line[3] = "01310-100 TEL (11) 4000-0000";
        return f;
    }
};

} // namespace

TEST_F(CardStatementsTest, OneFilePerCardByteForByte)
{
    ASSERT_EQ(WriteCardStatements(files()), "");
    EXPECT_EQ(outFiles(), (QStringList{"ANA12345001.TXT", "JOÃO32109002.TXT", "SILVA78901003.TXT"}));
    EXPECT_EQ(out("ANA12345001.TXT"), test::Cp1252Lines(kAna));
    EXPECT_EQ(out("JOÃO32109002.TXT"), test::Cp1252Lines(kJoao));
    EXPECT_EQ(out("SILVA78901003.TXT"), test::Cp1252Lines(kSilva));
    // Windows-1252: "Nº", "ç" and "Ã" as single bytes, "Ł" as "?".
    const QByteArray joao = out("JOÃO32109002.TXT");
    EXPECT_TRUE(joao.contains("N\xBA do Cart\xE3o"));
    EXPECT_TRUE(joao.contains("JO/\xC3O; ?UK"));
    EXPECT_EQ(joao.count("\r\n"), joao.count('\n'));
}

// Each file reaches the disk once before its rename, and the folder's entries once for the run's
// temporary names (before the record of the renames) and once for its renames: a thousand cards
// are not three thousand flushes.
TEST_F(CardStatementsTest, EachFileFlushedOnceAndTheFolderOncePerRun)
{
    const int before = paths::testing::syncs();
    ASSERT_EQ(WriteCardStatements(files()), "");
    EXPECT_EQ(outFiles().size(), 3);
    EXPECT_EQ(paths::testing::syncs() - before, 3 + 2);
}

TEST_F(CardStatementsTest, NumberedAfterTheTextFilesInTheFolder)
{
    for (const char* name : {"a.txt", "B.TXT", "c.Txt", "antigo.TXT"})
        test::writeFile(fx->out(name), "x");
    test::writeFile(fx->out("outro.csv"), "x");
    ASSERT_EQ(WriteCardStatements(files()), "");
    EXPECT_TRUE(QFile::exists(fx->out("ANA12345005.TXT")));
    EXPECT_TRUE(QFile::exists(fx->out("JOÃO32109006.TXT")));
    EXPECT_TRUE(QFile::exists(fx->out("SILVA78901007.TXT")));
    // A second run goes on after the first one's files instead of replacing them.
    ASSERT_EQ(WriteCardStatements(files()), "");
    EXPECT_TRUE(QFile::exists(fx->out("ANA12345008.TXT")));
    EXPECT_TRUE(QFile::exists(fx->out("SILVA78901010.TXT")));
    EXPECT_EQ(outFiles().size(), 11);
}

TEST_F(CardStatementsTest, ControlBreakOnNameOrCard)
{
    // The same holder on two cards, and one card under two names: four files.
    fx->statement(test::kAssistantStatement,
                  "DELETE FROM TRA_Transacao; DELETE FROM CMR_CardMember;"
                  "INSERT INTO CMR_CardMember (CMR_NumComp, CMR_NumCartaoGasto, CMR_NomePortador) VALUES"
                  " (10, 376655555512345, 'ANA'), (10, 376698765432109, 'ANA'),"
                  " (10, 376612345678901, 'BIA'), (10, 376612345678901, 'CAIO');");
    ASSERT_EQ(WriteCardStatements(files()), "");
    EXPECT_EQ(outFiles(), (QStringList{"ANA12345001.TXT", "ANA32109002.TXT", "BIA78901003.TXT", "CAIO78901004.TXT"}));
}

TEST_F(CardStatementsTest, PaymentsAndCreditsByTheAccumulationTable)
{
    // One real card, each row alone in its own run: what the summary's R$ and US$ lines show.
    struct Case {
        const char* currency;
        int industry;
        const char* sign;
        QString realLine, dollarLine;
    };
    const QString zero = sp(9) + "0,00";
    const QString ten = sp(8) + "10,00";
    const Case cases[] = {
        {"0", 5, "-", ten + zero, zero + zero},  // R$ credit
        {"0", 5, "+", zero + ten, zero + zero},  // R$ debit
        {"1", 5, "-", zero + zero, ten + zero},  // US$ credit
        {"1", 5, "+", zero + zero, zero + ten},  // US$ debit
        {"0", 11, "+", ten + zero, zero + zero}, // payment in R$
        {"1", 14, "+", ten + zero, zero + zero}, // 14 is always an R$ credit
        {"0", 13, "-", zero + zero, ten + zero}, // 13 is always a US$ credit
        {"1", 11, "+", zero + zero, ten + zero}, // 11 in dollars
        {"0", 5, " -", zero + ten, zero + zero}, // a padded "-" is no credit
    };
    for (const Case& c : cases) {
        fx->statement(test::kAssistantStatement,
                      QString("DELETE FROM TRA_Transacao; DELETE FROM CMR_CardMember WHERE CMR_NomePortador <> 'ANA';"
                              "INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa,"
                              " TRA_SinalTransa, TRA_ValTransa, TRA_IndGasto) VALUES"
                              " (376655555512345, %1, '2024-03-05', '%2', 1000, %3);")
                          .arg(c.currency, c.sign)
                          .arg(c.industry));
        QDir(fx->outDir).removeRecursively();
        QDir().mkpath(fx->outDir);
        ASSERT_EQ(WriteCardStatements(files()), "");
        const QStringList lines = QString::fromLatin1(out("ANA12345001.TXT")).split("\r\n");
        const int real = int(lines.indexOf(kRealHeader.toLatin1())) + 1;
        ASSERT_GT(real, 0);
        // Credits and debits, positions 14 to 39.
        EXPECT_EQ(lines[real].mid(13, 26), c.realLine) << c.currency << c.industry << c.sign;
        EXPECT_EQ(lines[real + 3].mid(13, 26), c.dollarLine) << c.currency << c.industry << c.sign;
    }
}

TEST_F(CardStatementsTest, LongValuesAreCutButAmountsAreNot)
{
    fx->statement(test::kAssistantStatement,
                  "DELETE FROM TRA_Transacao; DELETE FROM CMR_CardMember WHERE CMR_NomePortador <> 'ANA';"
                  "UPDATE CMR_CardMember SET CMR_NomePortador = 'ANA MARIA DE LOURDES DOS SANTOS PEREIRA',"
                  " CMR_CentroDeCusto = 'CENTRO-DE-CUSTO-LONGO';"
                  "INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa, TRA_SinalTransa,"
                  " TRA_ValTransa, TRA_IndGasto, TRA_DescTransa) VALUES (376655555512345, 0, '2024-03-05', '-',"
                  " 123456789012345, 5, 'DESCRICAO MUITO LONGA QUE PASSA DAS QUARENTA E CINCO LETRAS DO CAMPO');");
    ASSERT_EQ(WriteCardStatements(files()), "");
    const QStringList lines = QString::fromLatin1(out("ANA M12345001.TXT")).split("\r\n");
    EXPECT_EQ(lines[8], "376655555512345" + sp(7) + "ANA MARIA DE LOURDES DOS S" + "CENTRO-DE-C");
    EXPECT_EQ(lines[12], "05/03/24 DESCRICAO MUITO LONGA QUE PASSA DAS QUARENTA  -1.234.567.890.123,45");
    EXPECT_EQ(lines[13], sp(9) + "Total em R$" + sp(34) + sp(2) + "-1.234.567.890.123,45");
}

// Accented names and descriptions are cut by characters, not bytes, and written in the code page.
TEST_F(CardStatementsTest, AccentedValuesAreCutByCharacters)
{
    fx->statement(test::kAssistantStatement,
                  "DELETE FROM TRA_Transacao; DELETE FROM CMR_CardMember WHERE CMR_NomePortador <> 'ANA';"
                  "UPDATE CMR_CardMember SET CMR_NomePortador = ' JOSÉ DA CONCEIÇÃO ALVES DE SOUZA ';"
                  "INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa, TRA_SinalTransa,"
                  " TRA_ValTransa, TRA_IndGasto, TRA_DescTransa) VALUES (376655555512345, 0, '2024-03-05', ' + ',"
                  " 1050, 5, 'CAFÉ SÃO JOÃO; PADARIA, CONFEITARIA E RESTAURANTE LTDA');");
    ASSERT_EQ(WriteCardStatements(files()), "");
    const QStringList lines = QString::fromLatin1(out(QStringLiteral("JOSÉ 12345001.TXT"))).split("\r\n");
    ASSERT_GT(lines.size(), 13);
    EXPECT_EQ(lines[8], "376655555512345" + sp(7) + "JOSÉ DA CONCEIÇÃO ALVES DE" + "0012" + sp(7));
    EXPECT_EQ(lines[12], "05/03/24 CAFÉ SÃO JOÃO PADARIA. CONFEITARIA E RESTAURA " + sp(8) + "10,50");
}

TEST_F(CardStatementsTest, EmptyQueryAndFailuresLeaveNoPartialFile)
{
    const QString older = test::writeFile(fx->out("SILVA78901003.TXT"), "OLD\r\n");
    CardStatementFiles f = files();

    // Empty: nothing written.
    fx->statement(test::kAssistantStatement, "DELETE FROM CMR_CardMember;");
    EXPECT_EQ(WriteCardStatements(f), "Não há dados para EXPORTAR.");
    EXPECT_EQ(outFiles(), QStringList{"SILVA78901003.TXT"});

    // Missing and not a database.
    QFile::remove(fx->path(test::kAssistantStatement));
    EXPECT_EQ(WriteCardStatements(f), "Não foi possível abrir o banco de dados " + test::kAssistantStatement + ".");
    test::writeFile(fx->path(test::kAssistantStatement), QByteArray(4096, 'x'));
    EXPECT_EQ(WriteCardStatements(f), "Não foi possível abrir o banco de dados " + test::kAssistantStatement + ".");

    // A folder that takes no file.
    fx->statement(test::kAssistantStatement);
    f.folder = older + "/";
    EXPECT_EQ(WriteCardStatements(f), "Não foi possível gravar o arquivo " + older + "/ANA12345001.TXT.");
    EXPECT_EQ(outFiles(), QStringList{"SILVA78901003.TXT"});
    EXPECT_EQ(test::readFile(older), "OLD\r\n");

    // No folder chosen (the per-card mode lets Next go without one): nothing lands in whatever
    // folder the program runs in.
    f.folder.clear();
    EXPECT_EQ(WriteCardStatements(f), "Não foi possível gravar o arquivo ANA12345001.TXT.");
    EXPECT_FALSE(QFile::exists("ANA12345001.TXT"));
}

TEST_F(CardStatementsTest, DiskFullMidRunKeepsTheFinishedFiles)
{
    // A full disk: the output folder on a file system of three pages, one for the older file, then
    // ANA's and JOÃO's files fit, SILVA's does not. (A file-size limit of the process would
    // stop the index database's record too.)
    for (const QStringList& lines : {kAna, kJoao, kSilva})
        ASSERT_LT(test::Cp1252Lines(lines).size(), 4096);
    QProcess mount;
    mount.start("mount", {"-t", "tmpfs", "-o", "size=12k,mode=0700", "tmpfs", fx->outDir});
    if (!mount.waitForFinished() || mount.exitCode() != 0)
        GTEST_SKIP() << "a full disk needs a tmpfs mount: " << mount.readAllStandardError().toStdString();
    const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {fx->outDir}); });
    // The file numbers of this run are 001 to 003 once the older "SILVA" file is gone from the
    // count: write it under another extension.
    test::writeFile(fx->out("SILVA78901003.TXT.bak"), "OLD\r\n");
    const QString result = WriteCardStatements(files());
    EXPECT_EQ(result, "Não foi possível gravar o arquivo " + fx->folder() + "SILVA78901003.TXT.");
    EXPECT_EQ(outFiles(), (QStringList{"ANA12345001.TXT", "JOÃO32109002.TXT", "SILVA78901003.TXT.bak"}));
    EXPECT_EQ(out("ANA12345001.TXT"), test::Cp1252Lines(kAna));
}

TEST_F(CardStatementsTest, SaveDataEspecialExportReadsTheInstallationTexts)
{
    test::writeFile(paths::app(core::kSetupFileName),
                    test::readFile(paths::app(core::kSetupFileName)) +
                        "\n[EXTRATO]\nLinha1=DAVONIA CARTOES S.A.\nLinha2=AV. PAULISTA, 1000\n"
                        "Linha3=BELA VISTA - SÃO PAULO - SP\nLinha4=01310-100 TEL (11) 4000-0000\n");
    AssistantRequest r;
    r.selection = fx->selection;
    r.statement = test::kAssistantStatement;
    r.folder = fx->folder();
    r.selection.ticked.statement = false;
    EXPECT_EQ(SaveDataEspecialExport(r), ""); // "Extrato de Conta" not ticked: nothing
    EXPECT_TRUE(outFiles().isEmpty());

    r.selection.ticked.statement = true;
    ASSERT_EQ(SaveDataEspecialExport(r), "");
    EXPECT_EQ(out("ANA12345001.TXT"), test::Cp1252Lines(kAna));

    r.statement.clear();
    EXPECT_EQ(SaveDataEspecialExport(r), "");
    EXPECT_EQ(ui::testing::shownTexts(),
              QStringList{"Selecione uma linha na tela de Histórico dos Arquivos Importados"});
    EXPECT_EQ(outFiles().size(), 3);
}

TEST_F(CardStatementsTest, MissingHeadingTextsAreEmpty)
{
    const HeadingTexts h = ReadHeadingTexts();
    for (const QString& l : h.line)
        EXPECT_EQ(l, "");
}
