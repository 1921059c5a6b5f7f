/*
 * Tests the way from the issuer's text files to the import tables, from the bottom up: the code
 * page conversion, the walk over the lines with its length cap, then the readers of the GA, CU,
 * EM, ME and TF files and the dispatcher that calls them. A reader returns an empty string on
 * success and otherwise the error text, and content it refuses leaves its table empty. The reader
 * tests share a temporary folder and the recorded dialogs of the UI fixture; answers to a dialog
 * must be queued before the call that raises it. The companies reader consults the register of
 * imported files, so tests that get as far as a company line need a temporary installation first.
 */
#include "import/StatementReaders.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "import/Cp1252.h"
#include "import/ImportRegister.h"
#include "import/ReaderSupport.h"
#include "import/TextLines.h"
#include "platform/ui/Ui.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

using namespace qor;
using qor::test::fixture;
using qor::test::writeFile;

namespace {

QString fx(const char* name)
{
    return fixture(QStringLiteral("import/") + name);
}

// Lines a transaction file may have (its table's memory budget).
qint64 readersMaxGaLines()
{
    // Asked of the readers by line type instead of written as a number, so the case with too many
    // lines follows when the limit changes.
    return import::readers::maxLines<import::GaTransactionLine>();
}

QString pad(const QString& s, int width)
{
    // The last argument also cuts a longer text, so the result has exactly the given width, as the
    // fields keep their trailing blanks.
    return s.leftJustified(width, ' ', true);
}

// Records what the readers show in the wizard.
struct Recorder : import::ImportProgress {
    QStringList arquivos, descricoes;
    // A maximum of -1 means that setRange was never called; the tests for refused files use it to
    // tell that no table began to fill.
    int maximum = -1, steps = 0;
    void setArquivo(const QString& p) override { arquivos << p; }
    void setDescricao(const QString& t) override { descricoes << t; }
    void setRange(int m) override
    {
        // Each new range restarts the count, so after several files maximum and steps speak of the
        // last one only.
        maximum = m;
        steps = 0;
    }
    void step() override { ++steps; }
};

class StatementReaders : public test::UiTest {
protected:
    QTemporaryDir tmp;

    // Returns the full path for direct use in a reader call. The name matters, because the error
    // texts quote it.
    QString file(const QString& name, const QByteArray& bytes) { return writeFile(tmp.filePath(name), bytes); }
};

} // namespace

TEST(Cp1252, DecodesAndEncodesEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = import::cp1252::decode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    EXPECT_EQ(text.at(0x92), QChar(0x2019));
    EXPECT_EQ(text.at(0xC3), QChar(0xC3)); // Ã
    EXPECT_EQ(text.at(0x81), QChar(0x81)); // undefined byte kept as its own value
    // Starts as false, so the true expected below can only come from encode.
    bool lossless = false;
    EXPECT_EQ(import::cp1252::encode(text, &lossless), all);
    EXPECT_TRUE(lossless);
    // U+4E2D has no byte in the code page: it becomes a question mark, and the flag, true from the
    // call before, must turn false.
    EXPECT_EQ(import::cp1252::encode(QStringLiteral("a\u4E2Db"), &lossless), QByteArray("a?b"));
    EXPECT_FALSE(lossless);
}

TEST(Cp1252, Utf8OfEveryByteAsTheDecodedText)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Old content in the buffer shows that toUtf8 replaces the string and does not append to it.
    std::string utf8 = "left over";
    import::cp1252::toUtf8(all.constData(), all.size(), utf8);
    // Both routes must agree for each byte, also where one byte grows to several: 0x80, the euro
    // sign, takes three bytes in UTF-8.
    EXPECT_EQ(QByteArray::fromStdString(utf8), import::cp1252::decode(all).toUtf8());
    import::cp1252::toUtf8("", 0, utf8);
    EXPECT_TRUE(utf8.empty());
}

TEST(TextLines, LineEndsAndEndOfFileCharacter)
{
    QTemporaryDir tmp;
    // A line end closes a line and opens none: "\r\n" is one empty line, while an empty file has
    // no line at all. The byte 0x1A at the end of the file belongs to no line, whether it follows
    // text or a line end.
    struct Case {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"a\r\nb\nc", {"a", "b", "c"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\r\n\x1A", {"a"}},
        {"a\x1A", {"a"}},
        {"\x1A", {}},
        {"", {}},
        {"\r\n", {""}},
    };
    for (const Case& c : cases) {
        const QString path = writeFile(tmp.filePath("f.txt"), c.bytes);
        QStringList got;
        auto end = import::textfile::forEachLine(path, [&](std::string_view l) {
            got << QString::fromLatin1(l.data(), qsizetype(l.size()));
            return true;
        });
        EXPECT_EQ(end, import::textfile::WalkEnd::End);
        EXPECT_EQ(got, c.lines) << c.bytes.toStdString();
    }
    // A line that one read of the file cuts in two comes whole (reads are of 1 MiB).
    QByteArray many;
    // Each line takes 100 bytes with its line end, which does not divide 1 MiB: 1048576 = 10485 *
    // 100 + 76, so the first read ends 76 characters into a line.
    for (int i = 0; many.size() < (3 << 20); ++i)
        many += QByteArray(99, char('a' + i % 26)) + '\n';
    const QString path = writeFile(tmp.filePath("many.txt"), many + "end");
    qsizetype total = 0;
    int whole = 0;
    import::textfile::forEachLine(path, [&](std::string_view l) {
        // Each line repeats one letter and its neighbours use others, so a line put together from
        // wrong pieces fails either the length or the single-letter test.
        whole += l.size() == 99 && l.find_first_not_of(l.front()) == std::string_view::npos;
    total += qsizetype(l.size()) + 1;
    return true;
});
EXPECT_EQ(whole, many.size() / 100);
// The callback adds one for each line end. The last line, "end", has none but is counted alike,
// hence 3 + 1 = 4 more than the bytes of the full lines.
EXPECT_EQ(total, many.size() + 4);
}

TEST(TextLines, ALineIsNeverGatheredPastItsCap)
{
    QTemporaryDir tmp;
    const size_t cap = import::textfile::kMaxLineBytes;
    struct Case {
        const char* name;
        // The cap applies to the text without its line end: cap characters followed by "\r\n"
        // still pass, one more does not. In the last case the first read holds only 10 of the long
        // line's characters, so the excess shows only when the pieces of both reads are counted
        // together.
        QByteArray bytes;
        import::textfile::WalkEnd end;
        int lines; // handed to the caller before the end
    } cases[] = {
        {"ten megabytes without a line end", QByteArray(10 << 20, 'A'), import::textfile::WalkEnd::LineTooLong, 0},
        {"a line at the cap", QByteArray(int(cap), 'A') + "\r\nB", import::textfile::WalkEnd::End, 2},
        {"a last line at the cap", "A\n" + QByteArray(int(cap), 'A'), import::textfile::WalkEnd::End, 2},
        {"one past the cap", "A\n" + QByteArray(int(cap) + 1, 'A') + "\n", import::textfile::WalkEnd::LineTooLong, 1},
        {"a last line past the cap", "A\n" + QByteArray(int(cap) + 1, 'A'), import::textfile::WalkEnd::LineTooLong, 1},
        {"past the cap across reads", QByteArray((1 << 20) - 10, '\n') + QByteArray(int(cap) + 20, 'A') + "\n",
         import::textfile::WalkEnd::LineTooLong, (1 << 20) - 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(tmp.filePath("f.txt"), c.bytes);
        int lines = 0;
        size_t longest = 0;
        const auto end = import::textfile::forEachLine(path, [&](std::string_view l) {
            ++lines;
            longest = std::max(longest, l.size());
            return true;
        });
        EXPECT_EQ(end, c.end);
        // The line that is too long is not handed over, not even cut: "A\n" followed by cap + 1
        // characters gives one line.
        EXPECT_EQ(lines, c.lines);
        EXPECT_LE(longest, cap);
    }
}

TEST_F(StatementReaders, ReadsTheFourTqFiles)
{
    test::TempInstall install; // the companies reader checks the register
    Recorder progress;
    import::ImportTables t;
    // The order is GA, CU, EM, ME and then TF. A TF path of blanks alone counts as none; with text
    // in it the dispatcher would read the TF file and leave the other four.
    const import::ImportFiles files{fx("GA___TQ.TXT"), fx("CU___TQ.TXT"), fx("EM___TQ.TXT"), fx("ME___TQ.TXT"), "  "};
    ASSERT_EQ(import::LeArquivosImportacao(files, t, &progress), "");

    // The transaction file is checked, not held: its line count and header date stay for the writer.
    EXPECT_EQ(t.ga.path, fx("GA___TQ.TXT"));
    EXPECT_EQ(int(t.ga.size()), 4); // the transaction file's line count
    EXPECT_EQ(t.ga.DataReferencia.text(), "261215");

    // Header element, then data lines with blank DataReferencia.
    std::vector<import::GaTransactionLine> ga;
    // This overload keeps every line in a vector, unlike the one that fills t.ga, so the single
    // fields can be checked here.
    ASSERT_EQ(import::LeArquivoTransacoes(fx("GA___TQ.TXT"), ga), "");
    ASSERT_EQ(ga.size(), 4u);
    EXPECT_EQ(ga[0].DataReferencia.text(), "261215");
    EXPECT_TRUE(ga[0].TRA_NumCartaoGasto.isBlank());
    EXPECT_TRUE(ga[1].DataReferencia.isBlank());
    EXPECT_EQ(ga[1].TRA_NumCartaoGasto.text(), "376612345678901");
    EXPECT_EQ(ga[1].TRA_CodMoeda.text(), "0");
    EXPECT_EQ(ga[1].TRA_DtTransa.text(), "261201");
    EXPECT_EQ(ga[1].TRA_SinalTransa.text(), "+");
    // Fields stay text as they stand in the file: the leading zeros remain, and the sign is a
    // field of its own. Nothing is converted to a number at this stage.
    EXPECT_EQ(ga[1].TRA_ValTransa.text(), "0000000012345");
    EXPECT_EQ(ga[1].TRA_IndGasto.text(), "05");
    EXPECT_EQ(ga[1].TRA_DescTransa.text(), pad("RESTAURANTE D'AMICI SAO PAULO", 120)); // apostrophe kept
    EXPECT_EQ(ga[2].TRA_DescTransa.trimmed(), QStringLiteral("CRÉDITO ESTORNO"));
    // The description starts at column 39, so a line of 100 characters holds 100 - 38 = 62 of
    // them, and blanks fill the field up to its 120.
    EXPECT_EQ(ga[3].TRA_DescTransa.text(), QString(62, 'X') + QString(58, ' ')); // line of 100 characters

    ASSERT_EQ(t.cu.size(), 3u);
    EXPECT_EQ(t.cu[1].CCO_NumComp.text(), "000123");
    EXPECT_EQ(t.cu[1].CCO_NumCartaoPrinc.text(), "376612345678900");
    EXPECT_EQ(t.cu[1].CCO_CentroDeCusto.text(), "0000004711");
    EXPECT_EQ(t.cu[1].CCO_DescricaoCCO.text(), pad("VENDAS DESTE", 20)); // apostrophe removed

    ASSERT_EQ(t.me.size(), 3u);
    const import::MeCardMemberLine& m = t.me[1];
    EXPECT_EQ(m.CMR_NumCartaoGasto.text(), "376612345678901");
    EXPECT_EQ(m.CMR_NomePortador.text(), pad(QStringLiteral("JOÃO DÁVILA"), 24));
    EXPECT_EQ(m.CMR_RegFunc.text(), "0000012345");
    EXPECT_EQ(m.CMR_DtRenovacao.text(), "261101");
    EXPECT_EQ(m.CMR_DtCancelamento.text(), "000000");
    EXPECT_EQ(t.me[2].CMR_CentroDeCusto.text(), "0000004712");

    // Header, two company lines, the rate line, one more company line of the same company.
    ASSERT_EQ(t.em.size(), 5u);
    const import::EmCompanyLine& e = t.em[1];
    EXPECT_EQ(e.EMP_NumComp.text(), "000123");
    EXPECT_EQ(e.EMP_NomeComp.text(), pad("EMPRESA DOURO LTDA", 24));
    EXPECT_EQ(e.EMP_TipoFatur.text(), "01");
    EXPECT_EQ(e.EMP_DebDirCC.text(), "1");
    EXPECT_EQ(e.EMP_MensExtraR.text(), "02");
    EXPECT_EQ(e.EMP_MensExtraUSD.text(), "03");
    EXPECT_EQ(e.EMP_DtVenc.text(), "261220");
    EXPECT_EQ(e.EMP_TxConvUSDpR.text(), "00002345");
    EXPECT_EQ(e.SinalSaldoConvRInformado.text(), "+");
    EXPECT_EQ(e.EMP_SaldoAntR.text(), "0000000050000");
    EXPECT_EQ(e.EMP_SinalSaldoPagarR.text(), "-");
    EXPECT_EQ(e.EMP_SaldoPagarR.text(), "0000000010000");
    EXPECT_EQ(e.EMP_SaldoPagarUSD.text(), "0000000123456");
    EXPECT_EQ(e.EMP_SaldoAtrasoR.text(), "0000000000077");
    EXPECT_TRUE(t.em[3].EMP_NumComp.isBlank()); // the rate line's element
    // Neighbouring lines of one company share an entry: elements 1 and 2 give the first, element 4
    // the second, although the number is the same.
    ASSERT_EQ(t.companies.size(), 2u);          // the rate line breaks the run of 000123
    EXPECT_EQ(t.companies[0].EMP_NumCartaoPrinc.text(), "376612345678900");
    EXPECT_EQ(t.companies[1].EMP_NumComp.text(), "000123");
    EXPECT_TRUE(t.rate.temTaxa);
    EXPECT_EQ(t.rate.TAX_DavoniaExtratoCorrente.text(), "01990");
    EXPECT_EQ(t.rate.TAX_EncargosAtrasoRemenuracao.text(), "06990");
    EXPECT_EQ(t.key.numeroCia, "000123");
    // The date of the key is the company's due date, not the reference date 261215 of the header
    // lines.
    EXPECT_EQ(t.key.dataArquivo, "261220");
    EXPECT_EQ(t.key.nomeArquivo, "EM___TQ.TXT");
    EXPECT_TRUE(import::sameReferenceDate(t));

    // The wizard saw each file, its range and one step per line (the EM file last).
    EXPECT_EQ(progress.arquivos.size(), 4);
    EXPECT_EQ(progress.arquivos.last(), fx("EM___TQ.TXT"));
    // The range is the number of lines of the EM file, header and rate line included.
    EXPECT_EQ(progress.maximum, 5);
    EXPECT_EQ(progress.steps, 5);
    EXPECT_EQ(progress.descricoes.last(), "Salvando dados em arquivo de trabalho...");
    EXPECT_TRUE(ui::testing::shown().isEmpty());
}

TEST_F(StatementReaders, HeaderLinesAndHeaderOnlyFiles)
{
    std::vector<import::GaTransactionLine> ga;
    // The date columns 17 to 22 hold "26120 ", ending in a blank, and the reader still takes the
    // line.
    const QByteArray data = "376612345678901026120 +000000001234505DESC";
    ASSERT_EQ(import::LeArquivoTransacoes(file("ga.txt", "  241215\r\n" + data + "\r\n      \r\n\r\n"), ga), "");
    // Blank lines get elements too: header, data line, the line of six blanks and the empty one.
    ASSERT_EQ(ga.size(), 4u);
    EXPECT_EQ(ga[0].DataReferencia.text(), "  2412"); // trimmed length 6: a header, cut untrimmed
    // Six blanks have a trimmed length of 0, not 6, so this line is not taken for a header.
    EXPECT_TRUE(ga[2].DataReferencia.isBlank());
    EXPECT_TRUE(ga[3].DataReferencia.isBlank() && ga[3].TRA_NumCartaoGasto.isBlank());

    std::vector<import::CuCostCentreLine> cu;
    // A cost centre file with nothing but its header is accepted, whereas the companies file below
    // needs at least one company line.
    EXPECT_EQ(import::LeArquivoCentroCusto(file("cu.txt", "261215\r\n"), cu), "");
    EXPECT_EQ(cu.size(), 1u);

    import::ImportTables em;
    EXPECT_EQ(import::LeArquivoEmpresa(file("em.txt", "261215\r\n"), em), import::kArquivoSemRegistros);
    EXPECT_TRUE(em.em.empty());
}

// Each bad file gives its own clear text and leaves no table behind.
TEST_F(StatementReaders, BadFilesAreRefused)
{
    // The shortest complete GA line: 15 card, 1 currency, 6 date, 1 sign, 13 amount and 2 further
    // digits make 38 characters.
    const QByteArray ga = "376612345678901026120 +000000001234505";
    const QByteArray company = "000123376612345678900" + pad("EMPRESA", 24).toLatin1() + "01102032612200000234" +
                               "5+0000000000000+0000000050000-0000000010000+0000000000000+00000001234560000000000077";
    // The cases below cut this line at fixed offsets, so a wrong length here would make them test
    // something else.
    ASSERT_EQ(company.size(), 149);
    struct Case {
        const char* kind;
        // The messages count columns from 1 and the offsets here from 0: ga.left(15) + "X" spoils
        // column 16, and company.left(52) + "26-220" spoils columns 53 to 58. Bytes with a NUL
        // inside are given with their length, because a plain literal would end at the first one.
        QByteArray bytes;
        const char* expected;
    } cases[] = {
        {"GA", "", "Arquivo sem registros"},
        {"GA", "\x1A", "Arquivo sem registros"},
        {"GA", "261215\r\n" + ga.left(30), "linha 2: linha incompleta, com 30 caracteres (o layout pede ao menos 38)"},
        {"GA", "261215\r\n" + ga + QByteArray(120, ' ') + "EXTRA",
         "linha 2: linha maior que o layout, com dados após a coluna 158"},
        {"GA", "261215\r\n" + ga.left(23) + "0000A00012345" + "05",
         "valor da transação (colunas 24 a 36) com caracteres não numéricos"},
        {"GA", "261215\r\n" + ga.left(15) + "X" + ga.mid(16), "moeda (coluna 16) com caracteres não numéricos"},
        {"GA", QByteArray("2612\0\x01\x02\x03\xFF garbage garbage garbage garbage garbage", 48),
         "linha 1: caractere inválido na coluna 5"},
        {"CU", "261215\r\n00012337661234567890X0000004711DESC", "cartão principal (colunas 7 a 21)"},
        {"ME",
         QByteArray("261215\r\n000123376612345678900000000471137661234567890") + "1" + QByteArray(24, ' ') +
             "0000012345" + "26AB01000000",
         "data de renovação (colunas 81 a 86)"},
        {"EM", "261215\r\n" + company.left(145), "linha incompleta, com 145 caracteres (o layout pede ao menos 149)"},
        {"EM", "261215\r\n1234567", "linha de tamanho inesperado (7 caracteres sem os brancos)"},
        {"EM", "261215\r\n" + company.left(140), "linha de tamanho inesperado (140 caracteres sem os brancos)"},
        {"EM", "261215\r\n000000000000000001990", "Arquivo sem registros"}, // no company line
        {"EM", "261215\r\n" + company.left(52) + "26-220" + company.mid(58), "vencimento (colunas 53 a 58)"},
    };
    for (const Case& c : cases) {
        import::ImportTables t;
        const QString path = file(QString(c.kind) + "___TQ.TXT", c.bytes);
        const QString kind(c.kind);
        // The companies reader takes the whole import state, since it also fills the company list,
        // the rate and the key.
        const QString error = kind == "GA"   ? import::LeArquivoTransacoes(path, t.ga)
                              : kind == "CU" ? import::LeArquivoCentroCusto(path, t.cu)
                              : kind == "ME" ? import::LeArquivoCardMember(path, t.me)
                                             : import::LeArquivoEmpresa(path, t);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected))) << error.toStdString();
        // A fault in a line must name the file and the line; a fault of the whole file, such as
        // one without records, has no line to name.
        if (QString::fromUtf8(c.expected).startsWith("linha") || QString::fromUtf8(c.expected).contains("colunas")) {
            EXPECT_TRUE(error.startsWith("Arquivo " + kind + "___TQ.TXT, linha ")) << error.toStdString();
        }
        EXPECT_TRUE(t.ga.empty() && t.cu.empty() && t.me.empty() && t.em.empty() && t.companies.empty());
        if (kind == "EM") {
            // The file with a rate line but no company must not leave its rate behind either.
            EXPECT_FALSE(t.rate.temTaxa);
        }
    }
    EXPECT_TRUE(ui::testing::shown().isEmpty());

    // Trailing blanks beyond the layout are no fault.
    std::vector<import::GaTransactionLine> table;
    // 38 + 140 = 178 characters, 20 more than the layout's 158, and accepted because the excess is
    // blank.
    EXPECT_EQ(import::LeArquivoTransacoes(file("ok.txt", "261215\r\n" + ga + QByteArray(140, ' ')), table), "");
}

// A picked file that is no text file of the issuer, or one too large to hold, is refused by the
// first pass with its own text: no table is sized or filled.
TEST_F(StatementReaders, OversizedAndNonTextFilesAreRefusedBeforeAnyTableIsFilled)
{
    const QByteArray header = "261215\r\n";
    const QByteArray ga = "376612345678901026120 +000000001234505\r\n";
    struct Case {
        const char* name;
        const char* kind;
        // Blank lines count towards the limit: the last case has the header, one data line and as
        // many blank lines as allowed, two lines too many. In the binary case the literal is split
        // after \x7F, because the E that follows would be read as another hex digit.
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"ten megabytes without a line end", "GA", QByteArray(10 << 20, 'A'),
         "Arquivo GA___TQ.TXT, linha 1: linha com mais de 4096 caracteres (o arquivo não é um arquivo texto do "
         "emissor)."},
        {"a binary file", "ME",
         header +
             QByteArray("\x7F"
                        "ELF\x02\x01\x01\0\0\0",
                        10) +
             QByteArray(300, '\0'),
         "Arquivo ME___TQ.TXT, linha 2: caractere inválido na coluna 1 (o arquivo não é um arquivo texto do emissor)."},
        {"a long line deep in the file", "CU", header + QByteArray(5000, 'X') + "\r\n",
         "Arquivo CU___TQ.TXT, linha 2: linha com mais de 4096 caracteres"},
        {"a companies file that is no text", "EM", header + QByteArray(200, '\x01'),
         "Arquivo EM___TQ.TXT, linha 2: caractere inválido na coluna 1"},
        {"millions of blank lines", "GA", header + ga + QByteArray(int(readersMaxGaLines()), '\n'),
         QStringLiteral("O arquivo GA___TQ.TXT é grande demais para ser importado: tem mais de %1 linhas.")
             .arg(readersMaxGaLines())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder progress;
        import::ImportTables t;
        const QString path = file(QString(c.kind) + "___TQ.TXT", c.bytes);
        const QString kind(c.kind);
        const QString error = kind == "GA"   ? import::LeArquivoTransacoes(path, t.ga, &progress)
                              : kind == "CU" ? import::LeArquivoCentroCusto(path, t.cu, &progress)
                              : kind == "ME" ? import::LeArquivoCardMember(path, t.me, &progress)
                                             : import::LeArquivoEmpresa(path, t, &progress);
        EXPECT_TRUE(error.startsWith(c.expected)) << error.toStdString();
        // The checks run before setRange is called, so an oversized file is refused without the
        // cost of filling a table.
        EXPECT_EQ(progress.maximum, -1); // the fill never started
        EXPECT_TRUE(t.ga.empty() && t.cu.empty() && t.me.empty() && t.em.empty() && t.companies.empty());
    }
    // The TF reader alike.
    import::ImportTables t;
    EXPECT_TRUE(import::LeArquivoTF(file("TF___.TXT", QByteArray(10 << 20, 'A')), t)
                    .startsWith("Arquivo TF___.TXT, linha 1: linha com mais de 4096 caracteres"));
    EXPECT_TRUE(t.tf.empty());
    EXPECT_TRUE(ui::testing::shown().isEmpty());
}

TEST_F(StatementReaders, DispatcherReadsOnlyWhatItIsGiven)
{
    test::TempInstall install;
    import::ImportTables t;
    const QString missing = tmp.filePath("missing.txt");
    // An empty GA file stops the read before the other three (none of them exists).
    EXPECT_EQ(import::LeArquivosImportacao({file("empty.txt", ""), missing, missing, missing, ""}, t),
              import::kArquivoSemRegistros);
    // Trying to open one of the missing files would have raised a dialog, so none shown means that
    // none was tried.
    EXPECT_TRUE(ui::testing::shown().isEmpty());

    // Empty paths are skipped.
    EXPECT_EQ(import::LeArquivosImportacao({fx("GA___TQ.TXT"), "", fx("EM___TQ.TXT"), "", ""}, t), "");
    EXPECT_EQ(t.ga.size(), 4u);
    EXPECT_TRUE(t.cu.empty() && t.me.empty());
    EXPECT_EQ(t.em.size(), 5u);
    // The skipped files leave no header date to compare, and the check then fails instead of
    // passing on the two that were read.
    EXPECT_FALSE(import::sameReferenceDate(t));

    // A TF path with text reads the TF file alone.
    EXPECT_EQ(import::LeArquivosImportacao({missing, missing, missing, missing, fx("TF___.TXT")}, t), "");
    EXPECT_EQ(t.tf.size(), 8u);
    // The same tables held GA and EM lines from the read above; reading a TF file has to clear
    // them, or lines of two statements would stand side by side.
    EXPECT_TRUE(t.ga.empty() && t.em.empty());
    EXPECT_TRUE(ui::testing::shown().isEmpty());

    // Different reference dates in the four files.
    ASSERT_EQ(import::LeArquivosImportacao(
                  {fx("GA___TQ.TXT"), fx("CU___TQ.TXT"), fx("EM___TQ.TXT"), fx("ME___TQ.TXT"), ""}, t),
              "");
    // One header a day later than the other three is enough to fail the check.
    t.cu[0].DataReferencia.cut("261216", 1);
    EXPECT_FALSE(import::sameReferenceDate(t));
}

TEST_F(StatementReaders, MissingFileAsksAbortRetryIgnore)
{
    const QString missing = tmp.filePath("GA___TQ.TXT");
    const QString description = "Arquivo não encontrado: " + missing + "(53)";
    std::vector<import::GaTransactionLine> ga;

    // The answers are used in the order they are queued: Retry looks for the file again and raises
    // the second dialog, then Abort ends the read.
    ui::testing::queueAnswer(ui::Retry);
    ui::testing::queueAnswer(ui::Abort);
    EXPECT_EQ(import::LeArquivoTransacoes(missing, ga), description);
    ASSERT_EQ(ui::testing::shown().size(), 2);
    EXPECT_EQ(ui::testing::shown()[0].text, "Ocorreu o seguinte erro de importação :" + description);
    EXPECT_EQ(ui::testing::shown()[0].style, ui::AbortRetryIgnore | ui::Exclamation);
    EXPECT_EQ(ui::testing::shown()[0].title, ui::kAppTitle);

    // Ignore goes on, but the read still fails: a partly read statement is never written.
    ui::testing::clear();
    // The other three files exist, yet after Ignore the dispatcher returns the error of the first
    // and does not go on to the cost centres.
    ui::testing::queueAnswer(ui::Ignore);
    import::ImportTables t;
    EXPECT_EQ(import::LeArquivosImportacao({missing, fx("CU___TQ.TXT"), fx("EM___TQ.TXT"), fx("ME___TQ.TXT"), ""}, t),
              description);
    EXPECT_EQ(ui::testing::shown().size(), 1);
    EXPECT_TRUE(t.cu.empty());

    ui::testing::clear();
    import::ImportTables tf;
    // The TF reader returns the same description; only its dialog text differs, by the mark in
    // brackets.
    EXPECT_EQ(import::LeArquivoTF(missing, tf), description);
    EXPECT_EQ(ui::testing::shownTexts(),
              QStringList{"Ocorreu o seguinte erro de importação [TransactionFile] :" + description});
}

TEST_F(StatementReaders, CompanyAlreadyRegisteredIsRefused)
{
    test::TempInstall install;
    // The second company of the file is registered; the first one's key stays in the import state.
    const QByteArray em = test::readFile(fx("EM___TQ.TXT"));
    // Element 0 is the header, so this is the first company line. Offsets 0 and 52 replace the
    // company number and the due date, the two parts of the key that the register is asked for.
    QByteArray second = em.split('\n')[1];
    second.replace(0, 6, "000456").replace(52, 6, "270115");
    const QString path = file("EM_TWO.TXT", em + second);
    {
        // The block ends this connection before the reader looks into the register.
        db::Database index = core::openIndex();
        import::registry::add(index, " 000456 ", "270115", "em'antigo.txt",
                              QDateTime(QDate(2025, 2, 3), QTime(9, 5, 7)), QDate(2025, 2, 3), "",
                              "Vemla0010302202509050720270115.DAT");
    }
    import::ImportTables t;
    // The blanks around the registered number do not hinder the match, and the file name comes
    // back in capitals without its apostrophe.
    EXPECT_EQ(import::LeArquivoEmpresa(path, t), "O arquivo EMANTIGO.TXT Já foi importado em: 03/02/2025 09:05:07");
    EXPECT_EQ(t.key.numeroCia, "000123");
    EXPECT_EQ(t.key.dataArquivo, "261220");
    // The key checked last, number and due date joined: 000456 and 270115. It differs from t.key,
    // which keeps the first company.
    EXPECT_EQ(t.checkedKey, "000456270115");

    // An unreadable register stops the read: the statement never counts as new.
    QFile::remove(core::indexDbPath());
    const QString error = import::LeArquivoEmpresa(fx("EM___TQ.TXT"), t);
    EXPECT_TRUE(error.startsWith("Não foi possível consultar o registro de arquivos importados: "))
        << error.toStdString();
    // One dialog for the two reads together.
    EXPECT_EQ(ui::testing::shown().size(), 1);
}

TEST_F(StatementReaders, ReadsTheTfFile)
{
    import::ImportTables t;
    ASSERT_EQ(import::LeArquivoTF(fx("TF___.TXT"), t), "");
    const std::vector<import::TfRecord>& tf = t.tf;
    ASSERT_EQ(tf.size(), 8u); // every line has its element, the blank last one included
    EXPECT_EQ(tf[0].NomeComp.text(), pad(QStringLiteral("CONSTRUTORA AÇÚCAR LTDA"), 29));
    // Each element carries only the fields of its own record type, at the same index as its line
    // in the file: the first has the company name but no number, the second the number but not the
    // name.
    EXPECT_TRUE(tf[0].NumComp.isBlank());
    EXPECT_EQ(tf[1].NumComp.text(), "0000000456");
    EXPECT_EQ(tf[1].CentroDeCusto.text(), "CC00000042");
    EXPECT_EQ(tf[1].DataExtrato.text(), "31012025");
    EXPECT_EQ(tf[2].CodigoAuxiliar.text(), "AB");
    EXPECT_EQ(tf[3].NumCartao.text(), "376699887766554");
    EXPECT_EQ(tf[3].NomePortador.text(), pad(QStringLiteral("JOSÉ DA SILVA"), 24));
    EXPECT_EQ(tf[3].RegFunc.text(), "0000055555");
    EXPECT_EQ(tf[3].DtCancelamento.text(), "250115");
    EXPECT_TRUE(tf[3].CodCancel.isBlank());
    EXPECT_EQ(tf[4].CodigoAuxiliar.text(), "XY");
    EXPECT_EQ(tf[4].CodCancel.text(), "CA"); // the registration's first two characters
    EXPECT_EQ(tf[4].RegFunc.text(), "CA00077777");
    EXPECT_TRUE(tf[5].NumComp.isBlank() && tf[5].NomeComp.isBlank()); // type 07: no record
    const import::TfRecord& r = tf[6];
    EXPECT_EQ(r.DtTransa.text(), "20250110");
    EXPECT_EQ(r.CodMoeda.text(), "9");
    EXPECT_EQ(r.ValorTF1.text(), "0000000000011");
    EXPECT_EQ(r.ValTransa.text(), "0000000000123"); // columns 215-227 of a 15-column amount
    EXPECT_EQ(r.Categoria.text(), "24");
    EXPECT_EQ(r.NomeEstab.text(), pad("HOTEL CENTRAL", 30));
    EXPECT_EQ(r.Descricao2.text(), pad(QStringLiteral("DIÁRIA"), 30));
    EXPECT_EQ(r.Descricao4.text(), pad("FIM", 30));
    EXPECT_TRUE(tf[7].NumComp.isBlank());
    // Next to the elements, the state keeps the texts that hold for the whole statement. The date
    // stays in the form DDMMAAAA of the TF file, unlike the YYMMDD of the TQ files.
    EXPECT_EQ(t.tfTexts.dataVencimento, "31012025");
    EXPECT_EQ(t.tfTexts.nomeEmpresa, pad(QStringLiteral("CONSTRUTORA AÇÚCAR LTDA"), 29));
    EXPECT_EQ(t.tfTexts.descricaoCco, "CENTRO DE CUSTO NORTE");
}

TEST_F(StatementReaders, BadTfFilesAreRefused)
{
    const QList<QByteArray> lines = test::readFile(fx("TF___.TXT")).split('\n');
    // Splitting at '\n' leaves the carriage return on the line; chopped(1) takes it off before a
    // full line end is added again.
    const QByteArray type01 = lines[0].chopped(1) + "\r\n", type02 = lines[1].chopped(1) + "\r\n",
                     type06 = lines[6].chopped(1) + "\r\n";
    // The date fills columns 286 to 293, so a line cut at 290 keeps only five of its eight digits.
    const QByteArray shortDate = type02.left(290) + "\r\n";
    QByteArray badDate = type02;
    badDate.replace(285, 8, "31022025");
    QByteArray laterDate = type02;
    laterDate.replace(285, 8, "28022025");
    QByteArray badCard = type06;
    // Offset 30 is column 31, inside the card number's columns 29 to 43.
    badCard.replace(30, 1, "Z");

    const QString noDate = "não tem data de extrato válida (registro 02, colunas 286 a 293, DDMMAAAA)";
    struct Case {
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"", import::kArquivoSemRegistros},
        {"\r\n   \r\n", import::kArquivoSemRegistros},
        {type01 + type06, noDate},
        {type01 + shortDate + type06, noDate},
        {type01 + badDate + type06, noDate},
        {type01 + laterDate + shortDate, noDate}, // the last type 02 line decides
        {type01 + type02 + type06.left(200),
         "linha 3: linha incompleta, com 200 caracteres (o layout pede ao menos 227)"},
        {type01 + type02 + badCard, "linha 3: número do cartão (colunas 29 a 43) com caracteres não numéricos"},
        {type01 + type02 + QByteArray("06\0\0", 4), "linha 3: caractere inválido na coluna 3"},
    };
    for (const Case& c : cases) {
        import::ImportTables t;
        const QString error = import::LeArquivoTF(file("TF___.TXT", c.bytes), t);
        EXPECT_TRUE(error.contains(c.expected)) << error.toStdString();
        EXPECT_TRUE(t.tf.empty());
        // The texts must be empty as well, although most of the refused files begin with a valid
        // type 01 line that names the company.
        EXPECT_TRUE(t.tfTexts.dataVencimento.isEmpty() && t.tfTexts.nomeEmpresa.isEmpty());
    }
    // Two type 02 lines: each element keeps its date, the import state the second.
    import::ImportTables t;
    // This full read puts a company name into the state, which the next read has to clear.
    ASSERT_EQ(import::LeArquivoTF(fx("TF___.TXT"), t), "");
    ASSERT_EQ(import::LeArquivoTF(file("TF___.TXT", type02 + laterDate), t), "");
    EXPECT_EQ(t.tf[0].DataExtrato.text(), "31012025");
    EXPECT_EQ(t.tfTexts.dataVencimento, "28022025");
    EXPECT_TRUE(t.tfTexts.nomeEmpresa.isEmpty()); // no type 01 line: nothing of an earlier read
}

TEST(ExtraiNomeArquivo, TakesTheTextAfterTheLastSeparator)
{
    // Both kinds of separator count on every platform, since a path may come in either form.
    EXPECT_EQ(import::ExtraiNomeArquivo("C:\\Recebidos_do_emissor_\\a\\GA___TQ.TXT"), "GA___TQ.TXT");
    EXPECT_EQ(import::ExtraiNomeArquivo("/srv/recebidos/a/GA___TQ.TXT"), "GA___TQ.TXT");
    EXPECT_EQ(import::ExtraiNomeArquivo("GA___TQ.TXT"), "GA___TQ.TXT");
    // A path that ends in a separator names no file and gives an empty text, not the folder's
    // name.
    EXPECT_EQ(import::ExtraiNomeArquivo("C:\\pasta\\"), "");
}
