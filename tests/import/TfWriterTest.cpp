/*
 * Runs TF transaction files through the import and checks what lands in the statement databases.
 * Most tests build records with the tf helpers and pass them to the fixture's import(), which
 * writes the file, reads it into ImportTables and saves those tables. They then query the database
 * named in the result, the register rows and the messages shown. Importing twice within one test
 * covers merging, since files of the same statement date share a database. Two tests differ: one
 * checks the category mapping alone, the other fills the tables by hand.
 */
#include "import/TfWriter.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "import/AutoExport.h"
#include "import/StatementReaders.h"
#include "import/TqWriter.h"
#include "platform/ui/Ui.h"
#include "tests/import/ImportRunSupport.h"
#include "tests/import/TfWriterSample.h"

#include <QDir>
#include <QFileInfo>

using namespace qor;
namespace tf = qor::test::tf;

namespace {

// Adds to the import run fixture the steps these tests repeat: switching automatic export,
// importing a TF file from records, and listing the import folder.
class TfWriterTest : public test::ImportRunFixture {
protected:
    void SetUp() override { ImportRunFixture::SetUp(); }
    // The export hook outlives a test, and the lambdas installed below capture a local QString by
    // reference. Clearing it here keeps a later import from calling into a finished test.
    void TearDown() override
    {
        import::SetAutomaticExport(nullptr);
        ImportRunFixture::TearDown();
    }

    void configure(bool exportAuto) { ImportRunFixture::configure(reception.path(), exportAuto); }

    // Reads a TF file as the import run does and writes it.
    import::TfSaveResult import(const QString& name, const tf::Account& account, const QList<QByteArray>& body) {
        const QString path = tf::writeTf(received(name), account, body);
    import::ImportTables tables;
    // A reading error is recorded but does not stop the helper; the save still runs on whatever
    // the tables hold.
    EXPECT_EQ(import::LeArquivoTF(path, tables), "");
    return import::SaveDataTransactionFile(tables, path);
}

QStringList
statements() const
{
    return importFolder();
}
}; // namespace

// A holder with the default registration "0000055555" and cancellation "000000"; tests overwrite
// those fields when the record type makes them matter.
tf::Holder holder(const QString& type, const QString& card, const QString& name = "JOSE D'AVILA")
{
    tf::Holder h;
    h.type = type;
    h.card = card;
    h.name = name;
    return h;
}

// The amount goes in at column 215 exactly as given. A short text such as "100" is therefore
// followed by blanks rather than led by zeros, and still reads as 100.
tf::Spend spend(const QString& card, const QString& amount, const QString& category = "24")
{
    tf::Spend s;
    s.card = card;
    s.amount = amount;
    s.category = category;
    return s;
}

} // namespace

TEST_F(TfWriterTest, NewStatementDatabaseWithEveryTableAndTheRegisterRow)
{
    // Both files already in the folder count towards numbering, with or without the _TF ending, so
    // the new database below gets 003. Neither is merged into, as the statement date here is
    // 250131.
    test::writeFile(importDir + "/Vemla00101012025101010250101_TF.DAT", "x"); // another date
    test::writeFile(importDir + "/Vemla0020101202510101020250101.DAT", "x");
    tf::Account account;
    tf::Holder first = holder("05", "376699887766555", "ANA LIMA"); // a 05 before any 04: no date
    // In a 05 record the first two characters of this field are the status: "CA00077777" gives
    // CMR_Cancel "CA", while CMR_RegFunc stays 0.
    first.registration = "CA00077777";
    first.cancellation = "250131";
    // Stored as the number 1234567890, but the client account comes from characters 6 to 11 of the
    // full 15-character text, giving 123456.
    tf::Holder second = holder("04", "000001234567890"); // five zeros and ten digits
    second.cancellation = "250131";
    tf::Holder third = holder("05", "376611112222333", "PEDRO"); // another card's 04: no date
    third.registration = "BL00011111";
    tf::Spend a = spend("376699887766555", "0000000012399", "44");
    a.d1 = "A";
    a.d2 = "";
    a.d3 = "B D'ELLA";
    a.d4 = "";
    a.establishment = "HOTEL D'ORO";
    // A blank category maps to 99. The currency, centre and date differ from the first purchase,
    // so a value carried over from one record to the next would show.
    tf::Spend b = spend("000001234567890", "0000000000500", "  ");
    b.currency = "1";
    b.centre = "0000099999";
    b.date = "20250115";

    const import::TfSaveResult r =
        import("TF___.TXT", account, {first.line(), second.line(), third.line(), a.line(), b.line()});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(ui::testing::shown().isEmpty()) << ui::testing::shownTexts().join('|').toStdString();
    const QString name = QFileInfo(r.databasePath).fileName();
    EXPECT_TRUE(r.created);
    EXPECT_TRUE(name.startsWith("Vemla003")) << name.toStdString();
    EXPECT_TRUE(name.endsWith("250131_TF.DAT")) << name.toStdString();
    // The digits between the number and the statement date are not compared; only the total length
    // of the name is checked.
    EXPECT_EQ(name.size(), QStringLiteral("Vemla00705012025143022250131_TF.DAT").size());
    EXPECT_EQ(statements().size(), 3); // nothing left under a temporary name
    EXPECT_EQ(core::gstrArquivoSelecionado(), name);
    EXPECT_EQ(r.inserted, 2);

    // Holder names keep their apostrophe, unlike the company name below. Only the 04 record fills
    // the registration and the cancellation date; the 05 records fill the status.
    EXPECT_EQ(tableRows(r.databasePath, "CMR_CardMember",
                        "CMR_NumComp, CMR_NumCartaoPrinc, CMR_CentroDeCusto, CMR_NumCartaoGasto, CMR_NomePortador,"
                        " CMR_RegFunc, CMR_DtCancelamento, CMR_ContaCliente, CMR_Cancel"),
              QStringList({"456|376699887766555|12345|376699887766555|ANA LIMA|0|<null>|988776|CA",
                           "456|1234567890|12345|1234567890|JOSE D'AVILA|55555|2025-01-31 00:00:00|123456|",
                           "456|376611112222333|12345|376611112222333|PEDRO|0|<null>|111222|BL"}));
    // Every card is its own account: one company row per card.
    // The company text as the reader keeps it (columns 16-44), less its apostrophes.
    const QString company = QStringLiteral("CONSTRUTORA DOURO LTDA").leftJustified(28);
    // PEDRO's card has a holder record but no purchase, and gets no company row.
    EXPECT_EQ(tableRows(r.databasePath, "EMP_Empresa", "EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp, EMP_DtVenc"),
              QStringList({"456|376699887766555|" + company + "|2025-01-31 00:00:00",
                           "456|1234567890|" + company + "|2025-01-31 00:00:00"}));
    // The centre comes from the purchase, not the holder: the second card shows 99999 although its
    // 04 record says 12345. The description is cut to 20 characters, which drops the final E of
    // NORTE.
    EXPECT_EQ(
        tableRows(r.databasePath, "CCO_CentroCusto"),
        QStringList({"456|376699887766555|12345|CENTRO DE CUSTO NORT", "456|1234567890|99999|CENTRO DE CUSTO NORT"}));
    // The four description parts are joined with one blank each, so an empty third part leaves two
    // blanks in "HOTEL DIARIA  FIM", and trailing blanks are dropped. TRA_DataArq holds the
    // purchase date, not the statement date.
    EXPECT_EQ(tableRows(r.databasePath, "TRA_Transacao",
                        "TRA_NumCartaoGasto, TRA_CodMoeda, TRA_DtTransa, TRA_SinalTransa, TRA_ValTransa, TRA_IndGasto,"
                        " TRA_DescTransa, TRA_NomeEstab, TRA_DataArq, TRA_Export"),
              QStringList({"376699887766555|0|2025-01-10 00:00:00|+|12399|4|A  B D'ELLA|HOTEL D'ORO|2025-01-10 "
                           "00:00:00|0",
                           "1234567890|1|2025-01-15 00:00:00|+|500|99|HOTEL DIARIA  FIM|HOTEL CENTRAL|2025-01-15 "
                           "00:00:00|0"}));
    // The register key is "TF", the ten-digit company number and the statement date as year,
    // month, day: TF + 0000000456 + 20250131.
    EXPECT_EQ(registerRows(), QStringList({"TF000000045620250131|TF___.TXT|" + name}));
    EXPECT_EQ(r.key.numeroCia, "TF0000000456");
    EXPECT_EQ(r.key.dataArquivo, "20250131");
    db::Database index = core::openIndex(db::Mode::ReadOnly);
    EXPECT_EQ(index.scalar("SELECT count(*) FROM VemlaHistory").toInt(), 0);
}

TEST_F(TfWriterTest, CarriedStatusAndCancellationDateStayWithTheirCard)
{
    // Holders A, B and C; each record: type, card, status (05) or cancellation date (04).
    const QString A = "376600000000001", B = "376600000000002", C = "376600000000003";
    struct Record {
        QString type, card, value;
    };
    // Each card ends with one row that combines its 04 and 05 records, in whichever order they
    // come. In the last case A's status arrives after B's date, so matching by the preceding
    // record would give CA to B.
    const struct {
        const char* name;
        QVector<Record> records;
        QStringList rows; // card|CMR_DtCancelamento|CMR_Cancel in insertion order
    } cases[] = {
        {"pairs 04-05 per card",
         {{"04", A, "250131"}, {"05", A, "CA"}, {"04", B, "250215"}, {"05", B, "BL"}},
         {A + "|2025-01-31 00:00:00|CA", B + "|2025-02-15 00:00:00|BL"}},
        {"pairs 05-04 per card",
         {{"05", A, "CA"}, {"04", A, "250131"}, {"05", B, "BL"}, {"04", B, "000000"}},
         {A + "|2025-01-31 00:00:00|CA", B + "|<null>|BL"}},
        {"a 04 alone after another card's pair",
         {{"04", A, "250131"}, {"05", A, "CA"}, {"04", B, "250215"}},
         {A + "|2025-01-31 00:00:00|CA", B + "|2025-02-15 00:00:00|"}},
        {"a 05 alone after another card's 04",
         {{"04", A, "250131"}, {"05", B, "BL"}},
         {A + "|2025-01-31 00:00:00|", B + "|<null>|BL"}},
        {"a 04 with no date after a card with one",
         {{"04", A, "250131"}, {"05", A, "CA"}, {"04", B, "000000"}, {"05", C, "BL"}},
         {A + "|2025-01-31 00:00:00|CA", B + "|<null>|", C + "|<null>|BL"}},
        {"records of one card apart",
         {{"04", A, "250131"}, {"04", B, "250215"}, {"05", A, "CA"}, {"05", B, "BL"}},
         {A + "|2025-01-31 00:00:00|CA", B + "|2025-02-15 00:00:00|BL"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        tf::Account account;
        // Dates run from 01012025 to 06012025. With one shared date the cases would merge into a
        // single database, and the rows of earlier cases would appear in later ones.
        account.date = QString::number(++n).rightJustified(2, '0') + "012025"; // a database per case
        QList<QByteArray> body;
        for (const Record& r : c.records) {
            tf::Holder h = holder(r.type, r.card);
            if (r.type == "05")
                h.registration = r.value + "00077777";
            else
                h.cancellation = r.value;
            body << h.line();
        }
        const import::TfSaveResult result = import(QStringLiteral("TF_%1.TXT").arg(n), account, body);
        ASSERT_EQ(result.error, "") << c.name;
        EXPECT_EQ(
            tableRows(result.databasePath, "CMR_CardMember", "CMR_NumCartaoGasto, CMR_DtCancelamento, CMR_Cancel"),
            c.rows)
            << c.name;
    }
}

TEST(TfWriterCategory, MapOfCategoryCodes)
{
    // Besides mapped codes, the list tries neighbours such as "16" after "15" and "65" after "64",
    // and a half-blank "4 "; all of these fall to 99.
    const QVector<QPair<const char*, int>> cases = {
        {"24", 1},  {"27", 1},  {"74", 1},  {"75", 1},  {"01", 2},  {"06", 2},  {"22", 3},  {"32", 3},
        {"39", 3},  {"10", 4},  {"15", 4},  {"44", 4},  {"94", 14}, {"95", 14}, {"60", 16}, {"64", 16},
        {"00", 99}, {"  ", 99}, {"07", 99}, {"4 ", 99}, {"99", 99}, {"65", 99}, {"28", 99}, {"16", 99}};
    for (const auto& [code, value] : cases)
        EXPECT_EQ(import::CategoriaTF(code), value) << code;
}

TEST_F(TfWriterTest, LaterFileOfTheSameDateMergesAndKeepsExportMarks)
{
    tf::Account account;
    tf::Holder h = holder("05", "376699887766555", "ANA LIMA");
    h.registration = "CA00077777";
    tf::Spend shared = spend("376699887766555", "0000000012399");
    // Left out of the second file on purpose: a merge must keep a purchase that the later file
    // does not repeat.
    tf::Spend gone = spend("376699887766555", "0000000000777");
    const import::TfSaveResult first = import("TF1.TXT", account, {h.line(), shared.line(), gone.line()});
    ASSERT_EQ(first.error, "");
    {
        // Marks both purchases as exported, so that a merge which rewrote the rows from scratch
        // would be seen to reset TRA_Export. The block closes this connection before the next
        // import opens the database.
        db::Database d = core::openStatement(first.databasePath);
        d.exec("UPDATE TRA_Transacao SET TRA_Export = 1");
    }

    tf::Holder again = holder("04", "376699887766555", "ANA LIMA SOUZA"); // a 04 keeps RegFunc and Cancel
    again.registration = "0000099999";
    // Card, date, amount and establishment stay the same, so the purchase is still recognised and
    // updated; the description and category are not part of the match.
    shared.d1 = "HOTEL NOVO";
    shared.category = "95";
    tf::Spend added = spend("376611112222333", "0000000000100");
    added.centre = "12345"; // the same cost centre, written without leading zeros
    const import::TfSaveResult second = import("TF2.TXT", account, {again.line(), shared.line(), added.line()});
    ASSERT_EQ(second.error, "");
    EXPECT_EQ(second.databasePath, first.databasePath);
    EXPECT_FALSE(second.created);
    EXPECT_EQ(statements().size(), 1);
    EXPECT_EQ(second.inserted, 1);
    EXPECT_EQ(second.updated, 1);

    // The new purchase's card has no holder record, so it adds no card member row.
    EXPECT_EQ(tableRows(second.databasePath, "CMR_CardMember",
                        "CMR_NomePortador, CMR_RegFunc, CMR_Cancel, CMR_DtCancelamento"),
              QStringList({"ANA LIMA SOUZA|0|CA|<null>"}));
    // The updated row takes the new text and category 14 but keeps its mark, 777 remains
    // untouched, and only the added purchase starts at 0.
    EXPECT_EQ(
        tableRows(second.databasePath, "TRA_Transacao", "TRA_ValTransa, TRA_IndGasto, TRA_DescTransa, TRA_Export"),
        QStringList({"12399|14|HOTEL NOVO DIARIA  FIM|1", "777|1|HOTEL DIARIA  FIM|1", "100|1|HOTEL DIARIA  FIM|0"}));
    // "12345" and "0000012345" meet in one row, which now carries the card of the last purchase
    // that used the centre.
    EXPECT_EQ(tableRows(second.databasePath, "CCO_CentroCusto", "CCO_NumCartaoPrinc, CCO_CentroDeCusto"),
              QStringList({"376611112222333|12345"}));
    EXPECT_EQ(registerRows().size(), 2);
}

TEST_F(TfWriterTest, RepeatedPurchasesStayAndTheSameFileAgainChangesNothing)
{
    tf::Account account;
    tf::Spend coffee = spend("376699887766555", "0000000000450");
    coffee.d1 = "CAFE";
    coffee.d4 = "";
    // Same card, date, amount and description; only the establishment differs, and that is enough
    // to keep two rows.
    tf::Spend secondCoffee = coffee;
    secondCoffee.establishment = "CAFE DA ESQUINA";
    const QList<QByteArray> body{holder("04", coffee.card).line(), coffee.line(), secondCoffee.line()};
    const import::TfSaveResult first = import("TF___.TXT", account, body);
    ASSERT_EQ(first.error, "");
    EXPECT_EQ(first.inserted, 2);
    const QStringList tables = {"CMR_CardMember", "EMP_Empresa", "CCO_CentroCusto", "TRA_Transacao"};
    QStringList before;
    for (const QString& t : tables)
        before << tableRows(first.databasePath, t);
    EXPECT_EQ(tableRows(first.databasePath, "TRA_Transacao", "TRA_NomeEstab"),
              QStringList({"HOTEL CENTRAL", "CAFE DA ESQUINA"}));

    // Both purchases must find their own row again: two updates and no insert. If the two were
    // confused, the table comparison below would differ.
    const import::TfSaveResult again = import("TF___.TXT", account, body);
    ASSERT_EQ(again.error, "");
    EXPECT_EQ(again.inserted, 0);
    EXPECT_EQ(again.updated, 2);
    QStringList after;
    for (const QString& t : tables)
        after << tableRows(first.databasePath, t);
    EXPECT_EQ(after, before);
}

TEST_F(TfWriterTest, FailureLeavesNoDatabaseAndNoRegisterRow)
{
    tf::Account account;
    tf::Spend bad = spend("376699887766555", "0000000000100");
    bad.date = "00000000";
    const import::TfSaveResult r = import("TF___.TXT", account, {spend("376699887766555", "1").line(), bad.line()});
    EXPECT_EQ(r.error, import::kErroDesconhecidoArquivo);
    EXPECT_EQ(r.databasePath, "");
    EXPECT_TRUE(statements().isEmpty()) << statements().join(',').toStdString();
    EXPECT_TRUE(registerRows().isEmpty());
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.failedFile, "TF___.TXT");
    EXPECT_EQ(r.failedLine, 5);
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_TRUE(ui::testing::shown()[0].text.endsWith("(13)")) << ui::testing::shown()[0].text.toStdString();
    EXPECT_EQ(ui::testing::shown()[0].style, ui::OKOnly);
}

TEST_F(TfWriterTest, FailedMergeKeepsTheEarlierContent)
{
    tf::Account account;
    const import::TfSaveResult first = import("TF1.TXT", account, {spend("376699887766555", "0000000000100").line()});
    ASSERT_EQ(first.error, "");
    const QStringList before =
        tableRows(first.databasePath, "TRA_Transacao") + tableRows(first.databasePath, "EMP_Empresa");

    // The blank currency makes the second record fail after a valid one of 9999. Neither that
    // purchase nor a company row for either card may remain from the failed file.
    tf::Spend blankCurrency = spend("376611112222333", "0000000000200");
    blankCurrency.currency = " ";
    const import::TfSaveResult r =
        import("TF2.TXT", account, {spend("376699887766555", "0000000009999").line(), blankCurrency.line()});
    EXPECT_EQ(r.error, import::kErroDesconhecidoArquivo);
    EXPECT_EQ(statements(), QStringList({QFileInfo(first.databasePath).fileName()}));
    EXPECT_EQ(tableRows(first.databasePath, "TRA_Transacao") + tableRows(first.databasePath, "EMP_Empresa"), before);
    EXPECT_EQ(registerRows().size(), 1);
}

TEST_F(TfWriterTest, RefusesAFileWithoutAStatementDateBeforeWritingAnything)
{
    // The reader refuses such a file too; the writer does not rely on it.
    import::ImportTables tables;
    // One purchase record set directly in the tables, without going through LeArquivoTF, so the
    // writer's own date check is what answers.
    tables.tf.resize(1);
    tables.tf[0].TipoRegistro.cut("06", 1);
    tables.tfTexts.dataVencimento = "";
    const import::TfSaveResult r = SaveDataTransactionFile(tables, received("TF___.TXT"));
    EXPECT_EQ(r.error, import::kErroDesconhecidoArquivo);
    EXPECT_TRUE(statements().isEmpty());
    EXPECT_TRUE(registerRows().isEmpty());
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_TRUE(ui::testing::shown()[0].text.contains("não tem data de extrato válida"));
}

TEST_F(TfWriterTest, AutomaticExportRunsOnTheNewStatementAndItsFailureUndoesNothing)
{
    configure(true);
    QString exported;
    import::SetAutomaticExport([&] { exported = core::gstrArquivoSelecionado();
});
// The hook reads the selected file name while it runs, which shows that the new statement is
// already selected when the export starts.
const import::TfSaveResult r = import("TF1.TXT", tf::Account(), {spend("376699887766555", "100").line()});
ASSERT_EQ(r.error, "");
EXPECT_EQ(exported, QFileInfo(r.databasePath).fileName());

    import::SetAutomaticExport([] { throw std::runtime_error("pasta de exportação não configurada");
    });
    // The export error is shown as a message but not returned in the result: the second purchase
    // is merged into the same database and its file registered.
    const import::TfSaveResult failed = import("TF2.TXT", tf::Account(), {spend("376699887766555", "200").line()});
    EXPECT_EQ(failed.error, "");
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_TRUE(ui::testing::shown()[0].text.contains("pasta de exportação não configurada"));
    EXPECT_EQ(tableRows(r.databasePath, "TRA_Transacao", "TRA_ValTransa"), QStringList({"100", "200"}));
    EXPECT_EQ(registerRows().size(), 2);

    configure(false);
    // Emptied so that the final check can tell whether the hook ran; with automatic export off, an
    // installed hook must not be called.
    exported.clear();
    import::SetAutomaticExport([&] { exported = "ran";
    });
    ASSERT_EQ(import("TF3.TXT", tf::Account(), {spend("376699887766555", "300").line()}).error, "");
    EXPECT_EQ(exported, "");
    }
