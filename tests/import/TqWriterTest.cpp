/*
 * Exercises the TQ statement import from text files to databases: sample lines are written as four
 * files, read into tables, saved with SaveDataCorporate, and the result is checked by querying the
 * new statement database and the shared index database. Successful imports are checked for
 * conversions, row order and card register updates; failed ones for leaving no statement file and
 * no register row, and for the messages shown. The fixture gives each test its own temporary
 * installation and wraps the write, read and save steps, while tests that interfere between
 * reading and saving do them by hand. Rows of the index database outlive a single import, so tests
 * that loop over cases reset them or check that they are unchanged.
 */
#include "import/TqWriter.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "import/CardRegister.h"
#include "import/StatementReaders.h"
#include "platform/failure/Failure.h"
#include "platform/paths/Paths.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"
#include "tests/support/Child.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TqSample.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

using namespace qor;
namespace tq = qor::test::tq;

namespace {

// The text files live in src and the databases in the installation, so a listing of importDir
// shows what the writer left there and not its input.
class TqWriterTest : public test::UiTest {
protected:
    test::TempInstall install;
    QTemporaryDir src;
    QString importDir;
    import::ImportFiles files;

    // The save call is given no destination; the import directory set here is where the tests then
    // look for the statement.
    void SetUp() override
    {
        UiTest::SetUp();
        importDir = install.path("IMPORTADOS");
        test::setImportDirectory(importDir);
        files.empresa = src.filePath("EM___TQ.TXT");
        files.centroCusto = src.filePath("CU___TQ.TXT");
        files.cardMember = src.filePath("ME___TQ.TXT");
        files.transacoes = src.filePath("GA___TQ.TXT");
    }

    // Writes the four files, reads them with the readers and saves the statement.
    import::TqSaveResult import(const QList<QByteArray>& em, const QList<QByteArray>& cu, const QList<QByteArray>& me,
                                const QList<QByteArray>& ga, const import::TqSaveOptions& options = {}) {
        // All four files get the same date, 251201; the test with several companies expects
        // 2025-12-01 in TRA_DataArq.
        tq::writeTqFile(files.empresa, "251201", em);
    tq::writeTqFile(files.centroCusto, "251201", cu);
    tq::writeTqFile(files.cardMember, "251201", me);
    tq::writeTqFile(files.transacoes, "251201", ga);
    import::ImportTables tables;
    const QString read = LeArquivosImportacao(files, tables);
    // ASSERT needs a function returning void, so a read error is recorded here and the save still
    // runs.
    EXPECT_EQ(read, "");
    return SaveDataCorporate(tables, files, options);
}

QStringList
statements() const
{
    // Lists every plain file, temporary and journal names included, so an empty or exact list also
    // proves that no leftovers remain.
    return QDir(importDir).entryList(QDir::Files);
}

db::RecordSet rows(const import::TqSaveResult& r, const QString& sql)
{
    // The connection closes on return while callers go on reading the rows, so the record set has
    // to stand without it.
    db::Database d = core::openStatement(r.databasePath, db::Mode::ReadOnly);
    return d.query(sql);
}

db::RecordSet indexRows(const QString& sql)
{
    db::Database d = core::openIndex();
    return d.query(sql);
}

void execIndex(const QString& sql)
{
    // Runs a whole script, which lets callers pass several statements or a trigger with its inner
    // semicolons in one string.
    db::Database d = core::openIndex();
    d.execScript(sql);
}
}; // namespace

// The default number is that of the sample company. A card member whose company is not in the
// company file is not written, so another number here needs a company to match.
tq::CardMember member(const QString& card, const QString& numComp = "000123")
{
    tq::CardMember m;
    m.card = card;
    m.numComp = numComp;
    return m;
}

// The fields not set here keep the sample's defaults, which the conversion test expects back as
// 4599 with sign + on 2025-11-20.
tq::Transaction spend(const QString& card, const QString& description = "COMPRA")
{
    tq::Transaction t;
    t.card = card;
    t.description = description;
    return t;
}

} // namespace

TEST_F(TqWriterTest, StoresEveryFileWithItsConversions)
{
    // Numbers 001 and 002 are taken, the second under a name with a suffix, so the new statement
    // must get 003. The contents are no databases: the number can come only from the directory.
    test::writeFile(importDir + "/Vemla001x.DAT", "x");
    test::writeFile(importDir + "/Vemla002_TF.DAT", "x");
    tq::CardMember a = member("376612345678901");
    tq::CardMember b = member("376699999999995");
    b.name = "MARIA";
    // Blank and zero fields have their own results: a blank cost centre and a blank RegFunc become
    // "0", a renewal of 000000 becomes NULL, while the cancellation 251130 becomes 2025-11-30.
    b.centre = "          ";
    b.regFunc = "";
    b.renewal = "000000";
    b.cancellation = "251130";
    // Company 000999 is absent from the company file, so this card member and the cost centre
    // below must both be left out.
    tq::CardMember other = member("376655555555555", "000999");
    tq::Transaction t1 = spend(a.card, "PAGAMENTO D'AGUA");
    tq::Transaction t2 = spend(b.card);
    t2.currency = "1";
    t2.sign = "-";
    t2.industry = "14";
    // A card without a card member line. With a single company the transaction is stored all the
    // same and is not counted as unmatched.
    tq::Transaction stranger = spend("376600000000099");
    tq::CostCentre cc, otherCc;
    otherCc.numComp = "000999";

    QVector<QPair<int, int>> progress;
    import::TqSaveOptions options;
    // A fixed moment makes the register's TOV_Data predictable.
    options.momento = QDateTime(QDate(2025, 12, 16), QTime(10, 15, 10));
    options.progress = [&](int value, int maximum) { progress.push_back({value, maximum}); };
    import::TqSaveResult r =
        import({tq::Company().line(), tq::rateLine()}, {cc.line(), otherCc.line()}, {a.line(), b.line(), other.line()},
               {t1.line(), t2.line(), stranger.line()}, options);
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(ui::testing::shown().isEmpty()) << ui::testing::shownTexts().join('|').toStdString();

    const QString name = QFileInfo(r.databasePath).fileName();
    EXPECT_TRUE(name.startsWith("Vemla003")) << name.toStdString();
    // The name ends with the company's due date, the same day that EMP_DtVenc holds.
    EXPECT_TRUE(name.endsWith("20251215.DAT")) << name.toStdString();
    EXPECT_EQ(statements().size(), 3); // nothing left under a temporary name
    EXPECT_EQ(core::gstrArquivoSelecionado(), name);
    EXPECT_EQ(r.transactions, 3);
    EXPECT_EQ(r.unmatched, 0);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), qMakePair(0, 4)); // card members: header and three lines
    EXPECT_EQ(progress.last(), qMakePair(3, 3));  // cost centres done

    // Same tables and indexes as the model (the transaction indexes are rebuilt after the rows).
    auto schema = [](db::Database d) {
        // Takes the SQL text as well as the names, so an index rebuilt with another definition
        // would show up as a difference.
        QStringList out;
        db::RecordSet rs = d.query("SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << rs.text("type") + " " + rs.text("name") + " " + rs.text("sql");
        return out;
    };
    EXPECT_EQ(schema(core::openStatement(r.databasePath, db::Mode::ReadOnly)),
              schema(core::openModel(db::Mode::ReadOnly)));

    db::RecordSet emp = rows(r, "SELECT * FROM EMP_Empresa");
    ASSERT_EQ(emp.count(), 1);
    // Amounts carry no sign of their own: a balance to pay of minus 20000 is "-" in one column and
    // 20000 in the next.
    const QVector<QPair<const char*, QVariant>> company = {{"EMP_NumComp", 123},
                                                           {"EMP_NumCartaoPrinc", 376600000000001LL},
                                                           {"EMP_NomeComp", "EMPRESA EXEMPLO LTDA    "},
                                                           {"EMP_TipoFatur", 1},
                                                           {"EMP_DebDirCC", 1},
                                                           {"EMP_MensExtraR", 2},
                                                           {"EMP_MensExtraUSD", 3},
                                                           {"EMP_DtVenc", "2025-12-15 00:00:00"},
                                                           {"EMP_TxConvUSDpR", 2345},
                                                           {"EMP_SinalSaldoConvR", "+"},
                                                           {"EMP_SaldoUSDConvR", 289504},
                                                           {"EMP_SinalSaldoAntR", "+"},
                                                           {"EMP_SaldoAntR", 10000},
                                                           {"EMP_SinalSaldoPagarR", "-"},
                                                           {"EMP_SaldoPagarR", 20000},
                                                           {"EMP_SinalSaldoAntUSD", "+"},
                                                           {"EMP_SaldoAntUSD", 500},
                                                           {"EMP_SinalSaldoPagarUSD", "+"},
                                                           {"EMP_SaldoPagarUSD", 123456},
                                                           {"EMP_SaldoAtrasoR", 777}};
    // Both sides are compared as text, so this checks values and not storage types; the card
    // register test below checks types.
    for (const auto& [field, value] : company)
        EXPECT_EQ(emp.value(field).toString(), value.toString()) << field;

    db::RecordSet tax = rows(r, "SELECT * FROM TAX_Juros");
    ASSERT_EQ(tax.count(), 1);
    EXPECT_EQ(tax.text("TAX_DavoniaExtratoCorrente"), "01234");
    EXPECT_EQ(tax.text("TAX_EncargosAtrasoRemenuracao"), "06789");

    db::RecordSet cmr = rows(r, "SELECT * FROM CMR_CardMember ORDER BY rowid");
    ASSERT_EQ(cmr.count(), 2); // the card member of company 000999 is not written
    EXPECT_EQ(cmr.integer("CMR_NumCartaoGasto"), 376612345678901LL);
    EXPECT_EQ(cmr.integer("CMR_ContaCliente"), 234567);
    EXPECT_EQ(cmr.text("CMR_CentroDeCusto"), "4567");
    EXPECT_EQ(cmr.text("CMR_RegFunc"), "98765");
    // Names keep the padding of their 24-character field.
    EXPECT_EQ(cmr.text("CMR_NomePortador"), "JOSE DA SILVA           ");
    EXPECT_EQ(cmr.text("CMR_DtRenovacao"), "2025-01-01 00:00:00");
    EXPECT_TRUE(cmr.isNull("CMR_DtCancelamento"));
    EXPECT_TRUE(cmr.isNull("CMR_Cancel"));
    cmr.moveNext();
    EXPECT_EQ(cmr.text("CMR_CentroDeCusto"), "0");
    EXPECT_EQ(cmr.text("CMR_RegFunc"), "0");
    EXPECT_TRUE(cmr.isNull("CMR_DtRenovacao"));
    EXPECT_EQ(cmr.text("CMR_DtCancelamento"), "2025-11-30 00:00:00");

    db::RecordSet tra = rows(r, "SELECT * FROM TRA_Transacao ORDER BY TRA_Id");
    ASSERT_EQ(tra.count(), 3); // one company: every transaction, its card listed or not
    EXPECT_EQ(tra.text("TRA_DescTransa"), tq::fit("PAGAMENTO D'AGUA", 120));
    EXPECT_EQ(tra.text("TRA_DtTransa"), "2025-11-20 00:00:00");
    EXPECT_EQ(tra.integer("TRA_ValTransa"), 4599);
    EXPECT_EQ(tra.text("TRA_SinalTransa"), "+");
    // The file date stays NULL when the statement has one company; with several it is filled in.
    EXPECT_TRUE(tra.isNull("TRA_DataArq"));
    EXPECT_EQ(tra.integer("TRA_Export"), 0);
    tra.moveNext();
    EXPECT_EQ(tra.integer("TRA_CodMoeda"), 1);
    EXPECT_EQ(tra.text("TRA_SinalTransa"), "-");
    EXPECT_EQ(tra.integer("TRA_IndGasto"), 14);
    tra.moveNext();
    EXPECT_EQ(tra.integer("TRA_NumCartaoGasto"), 376600000000099LL);

    db::RecordSet cco = rows(r, "SELECT * FROM CCO_CentroCusto");
    ASSERT_EQ(cco.count(), 1);
    EXPECT_EQ(cco.text("CCO_CentroDeCusto"), "4567");
    EXPECT_EQ(cco.text("CCO_DescricaoCCO"), "CENTRO DE CUSTO     ");

    db::RecordSet reg = indexRows("SELECT * FROM Vidariziz ORDER BY CMR_NumCartaoGasto");
    // One row for each card member written: neither the card of company 000999 nor the
    // transaction's unlisted card enters the register.
    ASSERT_EQ(reg.count(), 2);
    EXPECT_EQ(reg.integer("CMR_ContaCliente"), 234567);
    EXPECT_EQ(reg.text("CMR_DtRenovacao"), "2025-01-01 00:00:00");
    EXPECT_FALSE(reg.text("CMR_DtGeracao").isEmpty());
    db::RecordSet tov = indexRows("SELECT * FROM TOV_ArquivosImportados");
    ASSERT_EQ(tov.count(), 1);
    // The company number 000123 followed by the due date 251215.
    EXPECT_EQ(tov.text("TOV_NrCia"), "000123251215");
    EXPECT_EQ(tov.text("TOV_Data"), "16/12/2025 10:15:10");
    EXPECT_EQ(tov.text("TOV_ArquivoGerado"), name);
}

TEST_F(TqWriterTest, SeveralCompaniesStoreEachTransactionOnceAndNameTheStrays)
{
    tq::Company c1, c2;
    c2.numComp = "000456";
    c2.mainCard = "376600000000456";
    // The same card is listed under both companies, which tests that its transactions are not
    // stored twice.
    tq::CardMember a = member("376611111111111"), shared1 = member("376633333333333");
    tq::CardMember b = member("376622222222222", "000456"), shared2 = member("376633333333333", "000456");
    tq::CostCentre cc1, cc2;
    cc2.numComp = "000456";
    import::TqSaveResult r =
        import({c1.line(), c2.line()}, {cc1.line(), cc2.line()}, {a.line(), shared1.line(), b.line(), shared2.line()},
               {spend(b.card, "B").line(), spend(a.card, "A").line(), spend(shared1.card, "S1").line(),
                spend("376699999999999", "SEM CARTAO").line(), spend(shared1.card, "S2").line()});
    ASSERT_EQ(r.error, "");
    // Five transactions come in; four have a card member and the fifth is only reported, unlike in
    // a statement with one company.
    EXPECT_EQ(r.transactions, 4);
    EXPECT_EQ(r.unmatched, 1);
    EXPECT_TRUE(r.notice.contains("linha 5 (cartão 376699999999999)")) << r.notice.toStdString();
    EXPECT_TRUE(r.notice.startsWith("1 transação")) << r.notice.toStdString();

    // Company by company, card member by card member; a card under two companies once.
    db::RecordSet tra = rows(r, "SELECT TRA_DescTransa, TRA_DataArq FROM TRA_Transacao ORDER BY TRA_Id");
    QStringList order;
    for (tra.moveFirst(); !tra.eof(); tra.moveNext()) {
        order << tra.text("TRA_DescTransa").trimmed();
        EXPECT_EQ(tra.text("TRA_DataArq"), "2025-12-01 00:00:00");
    }
    // The file gives B, A, S1, the stray, S2. The first company takes A and then the shared card's
    // S1 and S2 in file order; the second is left with B, as the shared card's rows are already
    // stored.
    EXPECT_EQ(order, QStringList({"A", "S1", "S2", "B"}));
    // Four rows because the shared card has one under each company; the register below keeps one
    // row per card and so has three.
    EXPECT_EQ(rows(r, "SELECT count(*) FROM CMR_CardMember").value(0).toInt(), 4);
    EXPECT_EQ(rows(r, "SELECT count(*) FROM EMP_Empresa").value(0).toInt(), 2);
    EXPECT_EQ(rows(r, "SELECT count(*) FROM CCO_CentroCusto").value(0).toInt(), 2);
    EXPECT_EQ(indexRows("SELECT count(*) FROM Vidariziz").value(0).toInt(), 3);
}

TEST_F(TqWriterTest, CompanyLineAfterTheRateLineIsWritten)
{
    // The three lines share the default company number and differ in their main card, so each is a
    // row of its own in EMP_Empresa.
    tq::Company c1, c2, c3;
    c2.mainCard = "376600000000002";
    c3.mainCard = "376600000000003";
    import::TqSaveResult r =
        import({c1.line(), c2.line(), tq::rateLine(), c3.line()}, {tq::CostCentre().line()},
               {member("376611111111111").line()}, {spend("376611111111111").line(), spend("376600000000777").line()});
    ASSERT_EQ(r.error, "");
    db::RecordSet emp = rows(r, "SELECT EMP_NumCartaoPrinc FROM EMP_Empresa ORDER BY rowid");
    ASSERT_EQ(emp.count(), 3);
    // Rows count from 0: this is the third, the company that follows the rate line.
    emp.moveTo(2);
    EXPECT_EQ(emp.integer("EMP_NumCartaoPrinc"), 376600000000003LL);
    // The company comes twice in the company list but is one company: written once, one rate row.
    EXPECT_EQ(rows(r, "SELECT count(*) FROM TAX_Juros").value(0).toInt(), 1);
    EXPECT_EQ(rows(r, "SELECT count(*) FROM CMR_CardMember").value(0).toInt(), 1);
    // Three company lines with one number still count as one company: the unlisted card
    // 376600000000777 is stored and the file date stays NULL, as in any single-company statement.
    EXPECT_EQ(rows(r, "SELECT count(*) FROM TRA_Transacao WHERE TRA_DataArq IS NULL").value(0).toInt(), 2);
}

// A renewal date may stay or move forward but not back: 2025-06-01 in the register against 250101
// in the file refuses the whole import. A file line without a renewal date is accepted and leaves
// both stored dates alone, though the name is still updated.
TEST_F(TqWriterTest, CardRegisterRenewals)
{
    const QString card = "376612345678901";
    struct Case {
        const char* name;
        const char* stored; // register row before the import (renewal, cancellation); nullptr: none
        const char* storedCancel;
        QStringList renewals; // the card's renewal field in each ME line
        const char* cancellation;
        bool refused;
        // Read for accepted cases only; a refused one leaves the loop body earlier, so the two
        // expected dates may be null there.
        const char* renewalAfter;
        const char* cancelAfter;
    } cases[] = {
        {"later date stored", "2025-06-01 00:00:00", nullptr, {"250101"}, "000000", true, "2025-06-01 00:00:00", ""},
        {"same date", "2025-01-01 00:00:00", nullptr, {"250101"}, "000000", false, "2025-01-01 00:00:00", ""},
        {"newer renewal", "2024-01-01 00:00:00", nullptr, {"250101"}, "000000", false, "2025-01-01 00:00:00", ""},
        {"no date in the file",
         "2025-06-01 00:00:00",
         "2025-07-01 00:00:00",
         {"000000"},
         "000000",
         false,
         "2025-06-01 00:00:00",
         "2025-07-01 00:00:00"},
        {"no date stored", "", nullptr, {"240101"}, "251101", false, "2024-01-01 00:00:00", "2025-11-01 00:00:00"},
        {"twice, second older", nullptr, nullptr, {"250601", "250101"}, "000000", true, nullptr, nullptr},
        {"twice, second newer", nullptr, nullptr, {"250101", "250601"}, "000000", false, "2025-06-01 00:00:00", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::testing::clear();
        // The index database is shared by the cases: an old card row would change the date
        // comparison, and an old import row would break the zero count expected after a refusal.
        execIndex("DELETE FROM Vidariziz; DELETE FROM TOV_ArquivosImportados;");
        // Three starting states: nullptr inserts no row, an empty string inserts a row with a NULL
        // renewal date, and other text is stored as the date.
        if (c.stored) {
            db::Database d = core::openIndex();
            d.exec("INSERT INTO Vidariziz (CMR_NumCartaoGasto, CMR_NomePortador, CMR_DtRenovacao, CMR_DtCancelamento)"
                   " VALUES (?, 'ANTIGO', ?, ?)",
                   {card.toLongLong(), *c.stored ? QVariant(c.stored) : QVariant(),
                    c.storedCancel ? QVariant(c.storedCancel) : QVariant()});
        }
        QList<QByteArray> me;
        for (const QString& renewal : c.renewals) {
            tq::CardMember m = member(card);
            m.renewal = renewal;
            m.cancellation = c.cancellation;
            me << m.line();
        }
        // Statements of earlier accepted cases stay in the directory, so the checks compare with
        // this count and not with zero.
        const int before = statements().size();
        import::TqSaveResult r = import({tq::Company().line()}, {tq::CostCentre().line()}, me, {spend(card).line()});
        db::RecordSet reg = indexRows("SELECT * FROM Vidariziz");
        if (c.refused) {
            // A refusal is an outcome, not a failure: it has its own error text, failed stays
            // false and no message is shown.
            EXPECT_EQ(r.error, import::kCartaoMaisVelho);
            EXPECT_EQ(statements().size(), before);
            EXPECT_EQ(indexRows("SELECT count(*) FROM TOV_ArquivosImportados").value(0).toInt(), 0);
            EXPECT_FALSE(r.failed);
            EXPECT_TRUE(ui::testing::shown().isEmpty());
            // With a card listed twice, the second line is compared with the first one's date.
            // When 250101 follows 250601, the first line's row must go as well and the register
            // ends empty.
            EXPECT_EQ(reg.count(), c.stored ? 1 : 0);
            if (c.stored) {
                EXPECT_EQ(reg.text("CMR_NomePortador"), "ANTIGO");
            }
            continue;
        }
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(statements().size(), before + 1);
        ASSERT_EQ(reg.count(), 1);
        EXPECT_EQ(reg.text("CMR_NomePortador").trimmed(), "JOSE DA SILVA");
        EXPECT_EQ(reg.text("CMR_DtRenovacao"), c.renewalAfter);
        EXPECT_EQ(reg.text("CMR_DtCancelamento"), c.cancelAfter);
    }
}

// New cards, a card the register holds and a card listed twice, in one file: the register's rows
// come in the order of their first card member line, each with the values of its last one, typed
// as the statement's card member rows.
TEST_F(TqWriterTest, CardRegisterRowsInFileOrderWhateverTheCardsMix)
{
    // This row gets the lowest rowid, and the update during the import must keep it, so the card
    // comes first in the expected order although its line is second in the file.
    execIndex("INSERT INTO Vidariziz (CMR_NumCartaoGasto, CMR_NomePortador, CMR_DtRenovacao)"
              " VALUES (376622222222222, 'ANTIGO', '2024-01-01 00:00:00')");
    tq::CardMember a = member("376611111111111"), held = member("376622222222222"), c = member("376633333333333"),
                   d = member("376644444444444"), again = member("376611111111111");
    a.name = "PRIMEIRO";
    held.name = "MANTIDO";
    // This card has a cancellation date and the next one no renewal date, so the type comparison
    // at the end covers filled as well as missing dates.
    c.cancellation = "251130";
    d.renewal = "000000";
    again.name = "REPETIDO";
    // Must not be older than the renewal on the card's first line, or the whole import would be
    // refused.
    again.renewal = "250601";
    import::TqSaveResult r = import({tq::Company().line()}, {tq::CostCentre().line()},
                                    {a.line(), held.line(), c.line(), d.line(), again.line()}, {spend(a.card).line()});
    ASSERT_EQ(r.error, "");
    db::RecordSet reg = indexRows("SELECT CMR_NumCartaoGasto, trim(CMR_NomePortador) AS name, CMR_DtRenovacao"
                                  " FROM Vidariziz ORDER BY rowid");
    QStringList order;
    for (reg.moveFirst(); !reg.eof(); reg.moveNext())
        order << reg.text("CMR_NumCartaoGasto") + " " + reg.text("name") + " " + reg.text("CMR_DtRenovacao");
    // The repeated card stands where its first line put it, but with the name and date of its last
    // line.
    EXPECT_EQ(order, QStringList(
                         {"376622222222222 MANTIDO 2025-01-01 00:00:00", "376611111111111 REPETIDO 2025-06-01 00:00:00",
                          "376633333333333 JOSE DA SILVA 2025-01-01 00:00:00", "376644444444444 JOSE DA SILVA "}));
    // Each value as the card member row holds it, type included.
    const QString values = "SELECT %1 FROM %2 WHERE CMR_NumCartaoGasto IN (376633333333333, 376644444444444)"
                           " ORDER BY CMR_NumCartaoGasto";
    // quote() writes each value as an SQL literal, so the number 4567, the text '4567' and NULL
    // differ as strings and a changed type cannot pass unseen.
    QStringList quoted;
    for (const char* column :
         {"CMR_NumComp", "CMR_NumCartaoPrinc", "CMR_CentroDeCusto", "CMR_NumCartaoGasto", "CMR_ContaCliente",
          "CMR_NomePortador", "CMR_RegFunc", "CMR_DtRenovacao", "CMR_DtCancelamento"})
        quoted << QStringLiteral("quote(%1)").arg(column);
    const auto text = [](const db::RecordSet& rs) {
        QStringList out;
        for (int i = 0; i < rs.count(); ++i)
            for (const QVariant& v : rs.row(i))
                out << v.toString();
        return out;
    };
    const QStringList statement = text(rows(r, values.arg(quoted.join(", "), "CMR_CardMember")));
    // Two cards with nine columns each. Without this check two empty results would compare equal.
    EXPECT_EQ(statement.size(), 18);
    EXPECT_EQ(text(indexRows(values.arg(quoted.join(", "), "Vidariziz"))), statement);
}

TEST_F(TqWriterTest, AnyFailureLeavesNothing)
{
    // A card already registered must come through every failure as it was.
    execIndex("INSERT INTO Vidariziz (CMR_NumCartaoGasto, CMR_NomePortador, CMR_DtRenovacao)"
              " VALUES (376612345678901, 'ANTIGO', '2024-01-01 00:00:00')");
    const tq::CardMember good = member("376612345678901");
    tq::CardMember badDate = member("376622222222222");
    // 31 February: six digits that form no date.
    badDate.renewal = "250231";
    // The client account is digits 6 to 11 of the card: 376612345678901 gives 234567. Here those
    // six places are blank.
    tq::CardMember badAccount = member("37661      8901");
    tq::Company badDue;
    badDue.due = "251340";
    tq::Transaction badSpend = spend(good.card);
    badSpend.date = "251301";
    QList<QByteArray> manyGood;
    for (int i = 0; i < 50; ++i)
        manyGood << spend(good.card).line();

    struct Case {
        const char* name;
        QList<QByteArray> em, me, ga;
        const char* trigger; // SQL run on the index database before the import
        // Null when the failure belongs to the statement database and not to an input line; the
        // checks below branch on it, and the line is then 0.
        const char* file;
        int line;
        const char* description;
    } cases[] = {
        {"impossible renewal date",
         {tq::Company().line()},
         {good.line(), badDate.line()},
         manyGood,
         nullptr,
         "ME___TQ.TXT",
         3,
         "Data inválida: \"250231\"(13)"},
        {"client account not a number",
         {tq::Company().line()},
         {badAccount.line()},
         manyGood,
         nullptr,
         "ME___TQ.TXT",
         2,
         "Conta cliente"},
        {"impossible transaction date",
         {tq::Company().line()},
         {good.line()},
         manyGood + QList{badSpend.line()},
         nullptr,
         "GA___TQ.TXT",
         52,
         "Data inválida: \"251301\"(13)"},
        {"impossible due date",
         {badDue.line()},
         {good.line()},
         manyGood,
         nullptr,
         "EM___TQ.TXT",
         2,
         "Data inválida: \"251340\"(13)"},
        // Every line was written: the failure is the statement database's, not the last line's.
        {"register row refused at the end",
         {tq::Company().line()},
         {good.line()},
         manyGood,
         "CREATE TRIGGER no_register BEFORE INSERT ON TOV_ArquivosImportados"
         " BEGIN SELECT RAISE(ABORT, 'registro recusado'); END;",
         nullptr,
         0,
         "registro recusado"},
        {"card register update fails",
         {tq::Company().line()},
         {good.line()},
         manyGood,
         "CREATE TRIGGER no_update BEFORE UPDATE ON Vidariziz BEGIN SELECT RAISE(ABORT, 'falha de escrita'); END;",
         "ME___TQ.TXT",
         2,
         "falha de escrita"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::testing::clear();
        // The trigger is planted just before the import and makes one particular write fail, which
        // tests errors that no input file could cause.
        if (c.trigger)
            execIndex(c.trigger);
        import::TqSaveResult r = import(c.em, {tq::CostCentre().line()}, c.me, c.ga);
        // Dropped before any check, as a failed ASSERT would leave the test and a trigger still in
        // place would disturb the next case.
        execIndex("DROP TRIGGER IF EXISTS no_register; DROP TRIGGER IF EXISTS no_update;");

        EXPECT_EQ(r.error, import::kErroDesconhecidoArquivo);
        EXPECT_EQ(r.databasePath, "");
        EXPECT_TRUE(r.failed);
        // Tells a failing database from a failing input line, and with it whether failurePlace
        // names a file and line or the database.
        EXPECT_EQ(r.failedInDatabase, c.file == nullptr);
        if (c.file) {
            EXPECT_EQ(r.failedFile, c.file);
            EXPECT_EQ(r.failurePlace(), QStringLiteral("%1 linha %2").arg(c.file).arg(c.line));
        } else {
            // The failure gives the final .DAT name and not the temporary one. Its 25 digits are a
            // number of three, fourteen for day and time, and eight for the due date, as in
            // Vemla001 16122026 101510 20261220.
            EXPECT_TRUE(QRegularExpression("^Vemla\\d{25}\\.DAT$").match(r.failedFile).hasMatch())
                << r.failedFile.toStdString();
            EXPECT_EQ(r.failurePlace(), r.failedFile + " (gravação do banco de dados)");
        }
        EXPECT_EQ(r.failedLine, c.line);
        EXPECT_TRUE(statements().isEmpty()) << statements().join(' ').toStdString();
        const auto shown = ui::testing::shown();
        // Two messages in a fixed order: first the cause, then the general advice to check the
        // file and its directory.
        ASSERT_EQ(shown.size(), 2);
        EXPECT_TRUE(shown[0].text.contains(QString::fromUtf8(c.description))) << shown[0].text.toStdString();
        EXPECT_TRUE(shown[1].text.startsWith("Verifique se o arquivo informado está correto ou se existe no "
                                             "diretório ["));
        EXPECT_EQ(shown[1].style & ui::Critical, ui::Critical);
        db::RecordSet reg = indexRows("SELECT * FROM Vidariziz");
        // In the first case the good card's line stands before the bad one, so its new name must
        // be gone again and the second card must have no row.
        ASSERT_EQ(reg.count(), 1);
        EXPECT_EQ(reg.text("CMR_NomePortador"), "ANTIGO");
        EXPECT_EQ(indexRows("SELECT count(*) FROM TOV_ArquivosImportados").value(0).toInt(), 0);
    }

    // No company at all: only the second message.
    ui::testing::clear();
    import::ImportTables empty;
    // One entry is the header's place, so the table has no company behind it.
    empty.em.resize(1);
    import::TqSaveResult r = SaveDataCorporate(empty, files);
    EXPECT_EQ(r.error, import::kErroDesconhecidoArquivo);
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_TRUE(ui::testing::shown()[0].text.endsWith("9 O arquivo de empresas não tem nenhuma empresa."));
    EXPECT_TRUE(statements().isEmpty());
}

// The writer reads the transaction file again: a file changed since its read is refused, however
// far into it (beyond the first batches) the change lies, and nothing is left behind.
TEST_F(TqWriterTest, ATransactionFileChangedAfterItsReadLeavesNothing)
{
    const tq::CardMember good = member("376612345678901");
    QList<QByteArray> ga;
    for (int i = 0; i < 6000; ++i)
        ga << spend(good.card).line();
    const QString changed = QStringLiteral("O arquivo GA___TQ.TXT foi alterado durante a leitura.");
    struct Case {
        // The change is made after a successful read, when the tables already describe the old
        // file. The fixture's import helper has no room for that step, so the loop writes, reads
        // and saves by itself.
        const char* name;
        std::function<void(const QString& path)> change;
        QString description;
    } cases[] = {
        {"a line added", [](const QString& p) { test::writeFile(p, test::readFile(p) + "\r\n"); }, changed},
        {"a line cut short", [](const QString& p) { test::writeFile(p, test::readFile(p).chopped(200)); }, changed},
        {"an amount made text",
         [](const QString& p) {
             // Replaces one byte, so size and number of lines stay the same and the change can be
             // noticed only in the content. The message expected is still that the file was
             // changed, not that an amount is invalid.
             QByteArray bytes = test::readFile(p);
             qsizetype line = 0; // line 5001, past the first batches
             for (int i = 0; i < 5000; ++i)
                 line = bytes.indexOf("\r\n", line) + 2;
             bytes[line + 25] = 'X'; // column 26: the amount
             test::writeFile(p, bytes);
         },
         changed},
        {"the file removed", [](const QString& p) { QFile::remove(p); }, "Arquivo não encontrado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::testing::clear();
        // All four files are written anew for each case, because the case before has damaged or
        // removed the transaction file.
        tq::writeTqFile(files.empresa, "251201", {tq::Company().line()});
        tq::writeTqFile(files.centroCusto, "251201", {tq::CostCentre().line()});
        tq::writeTqFile(files.cardMember, "251201", {good.line()});
        tq::writeTqFile(files.transacoes, "251201", ga);
        import::ImportTables tables;
        ASSERT_EQ(LeArquivosImportacao(files, tables), "");
        c.change(files.transacoes);
        const import::TqSaveResult r = SaveDataCorporate(tables, files);
        EXPECT_EQ(r.error, import::kErroDesconhecidoArquivo);
        EXPECT_TRUE(r.failed);
        // Also expected when the file is gone: the failure names the input file and not the
        // statement database.
        EXPECT_EQ(r.failedFile, "GA___TQ.TXT");
        EXPECT_TRUE(statements().isEmpty()) << statements().join(' ').toStdString();
        const auto shown = ui::testing::shown();
        ASSERT_EQ(shown.size(), 2);
        EXPECT_TRUE(shown[0].text.contains(c.description)) << shown[0].text.toStdString();
        EXPECT_EQ(indexRows("SELECT count(*) FROM TOV_ArquivosImportados").value(0).toInt(), 0);
    }
}

TEST_F(TqWriterTest, TransactionIndexesOfAnyNameAreRebuilt)
{
    // The writer drops the transaction table's indexes and builds them again after the rows.
    core::openModel().exec("CREATE INDEX \"TRA \"\"data\"\"\" ON TRA_Transacao (TRA_DtTransa)");
    // The model now has an extra index called TRA "data". Its blank and quotes mean that dropping
    // it by name works only if the name is quoted and its inner quotes are doubled.
    const import::TqSaveResult r = import({tq::Company().line()}, {tq::CostCentre().line()},
                                          {member("376612345678901").line()}, {spend("376612345678901").line()});
    ASSERT_EQ(r.error, "");
    // The inner query sorts the names before they are joined, which gives the text a fixed order.
    EXPECT_EQ(rows(r, "SELECT group_concat(name, '|') FROM (SELECT name FROM sqlite_master WHERE type = 'index'"
                      " AND tbl_name = 'TRA_Transacao' ORDER BY name)")
                  .value(0)
                  .toString(),
              "TRA \"data\"|TRA_Transacao_NumCartaoGasto");
    // INDEXED BY makes SQLite reject the query when it cannot use that index, so a count of 1
    // shows that the index exists and holds the row. The date condition is what makes it usable
    // here.
    EXPECT_EQ(rows(r, "SELECT count(*) FROM TRA_Transacao INDEXED BY \"TRA \"\"data\"\"\" WHERE TRA_DtTransa > ''")
                  .value(0)
                  .toInt(),
              1);
}

TEST_F(TqWriterTest, QuotesAndSqlInTextFieldsAreOnlyData)
{
    // The apostrophe would end a quoted literal and the rest would run as a statement of its own,
    // if the text were pasted into SQL.
    const QString evil = "'; DROP TABLE x; --";
    tq::Company c;
    c.name = "D'AVILA" + evil;
    tq::CostCentre cc;
    cc.description = "O'" + evil;
    tq::CardMember m = member("376612345678901");
    m.name = "O'NEIL" + evil;
    import::TqSaveResult r = import({c.line()}, {cc.line()}, {m.line()}, {spend(m.card, "BAR D'" + evil).line()});
    ASSERT_EQ(r.error, "");
    // Names and cost-centre descriptions lose their apostrophes; descriptions keep them.
    // Cut to the field, apostrophes out, padded again.
    auto unquoted = [](const QString& text, int width) { return tq::fit(tq::fit(text, width).remove('\''), width); };
    EXPECT_EQ(rows(r, "SELECT EMP_NomeComp FROM EMP_Empresa").value(0).toString(), unquoted(c.name, 24));
    EXPECT_EQ(rows(r, "SELECT CCO_DescricaoCCO FROM CCO_CentroCusto").value(0).toString(),
              unquoted(cc.description, 20));
    EXPECT_EQ(rows(r, "SELECT CMR_NomePortador FROM CMR_CardMember").value(0).toString(), unquoted(m.name, 24));
    EXPECT_EQ(indexRows("SELECT CMR_NomePortador FROM Vidariziz").value(0).toString(), unquoted(m.name, 24));
    // Fixes the order of the steps with a worked value: the name has 25 characters, the cut to 24
    // drops the last hyphen, and removing two apostrophes leaves 22 and two blanks of padding.
    // With the apostrophes removed first, both hyphens would remain.
    EXPECT_EQ(unquoted(m.name, 24), "ONEIL; DROP TABLE x; -  ");
    EXPECT_EQ(rows(r, "SELECT TRA_DescTransa FROM TRA_Transacao").value(0).toString(), tq::fit("BAR D'" + evil, 120));
}

// Cards that share their first eleven digits form a group, and one card of it stays unmarked: the
// one with the highest twelfth digit, or the higher number when that digit is equal. In the group
// 37661234567, the cards going on with 1001 and 2001 are marked and 3001 stays.
TEST_F(TqWriterTest, CancelaCartaoMenorMarksReplacedCards)
{
    struct Case {
        const char* name;
        QList<qint64> cards;
        // Listed in ascending order, as the query below returns them; the cards above may come in
        // any order.
        QList<qint64> marked;
    } cases[] = {
        {"empty register", {}, {}},
        {"single cards", {376612345671001, 376699999991001}, {}},
        {"twelfth digit 1 and 2", {376612345671001, 376612345672001}, {376612345671001}},
        {"three in a group", {376612345673001, 376612345671001, 376612345672001}, {376612345671001, 376612345672001}},
        {"same twelfth digit", {376612345671999, 376612345671001}, {376612345671001}},
        // Numerically lower but with a greater twelfth digit: the longer, later card is marked.
        {"different lengths", {37661234567900, 376612345671001}, {376612345671001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::Database d = core::openIndex();
        // Removes the previous case's marks together with its cards.
        d.exec("DELETE FROM Vidariziz");
        for (qint64 card : c.cards)
            d.exec("INSERT INTO Vidariziz (CMR_NumCartaoGasto) VALUES (?)", {card});
        import::CancelaCartaoMenor(d);
        import::CancelaCartaoMenor(d); // marks are never undone nor doubled
        QList<qint64> marked;
        db::RecordSet rs = d.query("SELECT CMR_NumCartaoGasto FROM Vidariziz WHERE CMR_Cancel = 1 ORDER BY 1");
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            marked << rs.integer("CMR_NumCartaoGasto");
        EXPECT_EQ(marked, c.marked);
    }

    // A failure is shown and absorbed.
    db::Database d = core::openIndex();
    // Two cards of one group, so that there is one to mark: without an update the trigger below
    // would not fire and no error would arise.
    d.execScript("DELETE FROM Vidariziz; INSERT INTO Vidariziz (CMR_NumCartaoGasto) VALUES (376612345671001),"
                 " (376612345672001);");
    d.execScript("CREATE TRIGGER no_cancel BEFORE UPDATE ON Vidariziz BEGIN SELECT RAISE(ABORT, 'bloqueado'); END;");
    ui::testing::clear();
    import::CancelaCartaoMenor(d);
    // The call returned normally, so the error reached the user as a single message and did not go
    // on to the caller.
    ASSERT_EQ(ui::testing::shown().size(), 1);
    EXPECT_TRUE(ui::testing::shown()[0].text.startsWith("Erro ao Cancelar cartão renovado.\r"));
    EXPECT_TRUE(ui::testing::shown()[0].text.contains("bloqueado"));
}

TEST_F(TqWriterTest, InterruptedImportsAreFinishedOrRemoved)
{
    // Both imports stopped under a temporary name. The difference is the row in
    // TOV_ArquivosImportados: the first has one and must be finished, the second has none and must
    // be removed.
    const QString registered = "Vemla0011612202610151020261220.DAT", lost = "Vemla0021612202610151120261220.DAT";
    test::writeFile(importDir + "/" + registered + ".importando", "committed");
    test::writeFile(importDir + "/" + registered + ".importando-journal", "");
    test::writeFile(importDir + "/" + lost + ".importando", "partial");
    test::writeFile(importDir + "/" + lost + ".importando-journal", "hot");
    // SQLite uses a super-journal with such a name when one transaction spans several databases;
    // it has to go together with the lost statement.
    test::writeFile(importDir + "/" + lost + ".importando-mj1A2B3C4D", "super");
    // The row holds the final name, without the temporary ending, so recovery has to match the
    // two.
    execIndex("INSERT INTO TOV_ArquivosImportados (TOV_NrCia, TOV_ArquivoGerado) VALUES ('000123261220', '" +
              registered + "')");
    import::ConvertEarlierImportFiles(importDir);
    import::RecoverInterruptedImports(importDir);
    // One exact name in the list: the registered file has lost its temporary ending, and its
    // journal and all files of the lost import are gone.
    EXPECT_EQ(statements(), QStringList{registered});
    // The same bytes as before: the file was renamed and not made again.
    EXPECT_EQ(test::readFile(importDir + "/" + registered), "committed");
}

namespace {
// The child: imports the statement of QOR_FULL_FILES into the installation QOR_FULL_APP and tells
// the outcome, one line per item.
static int tqImportOnAFullDisk()
{
    // The child is a new process and shares no globals with the test, so installation, secrets and
    // import directory are set up again before anything is read.
    platform::setInstallation(qEnvironmentVariable("QOR_FULL_APP"));
    settings::resetInstallationSecrets();
    test::setImportDirectory(qEnvironmentVariable("QOR_FULL_IMPORT"));
    const QString dir = qEnvironmentVariable("QOR_FULL_FILES");
    import::ImportFiles files;
    files.empresa = dir + "/EM___TQ.TXT";
    files.centroCusto = dir + "/CU___TQ.TXT";
    files.cardMember = dir + "/ME___TQ.TXT";
    files.transacoes = dir + "/GA___TQ.TXT";
    import::ImportTables tables;
    if (const QString read = import::LeArquivosImportacao(files, tables); !read.isEmpty()) {
        // Leaves a single output line, so the parent's check for at least two lines fails and
        // prints this one.
        std::printf("READ %s\n", read.toUtf8().constData());
        return 1;
    }
    const import::TqSaveResult r = SaveDataCorporate(tables, files);
    // The parent takes these two lines by position, error first and place second, and treats what
    // follows as messages.
    std::printf("ERROR %s\nPLACE %s\n", r.error.toUtf8().constData(), r.failurePlace().toUtf8().constData());
    // Line breaks inside a message become blanks, since the parent splits the output at line ends.
    for (const auto& shown : ui::testing::shown())
        std::printf("SHOWN %s\n", QString(shown.text).replace('\n', ' ').replace('\r', ' ').toUtf8().constData());
    // A failed import is the expected outcome and is told in the text; the parent checks that the
    // process ended by itself, not its exit code.
    return 0;
}
// The parent starts the child by this name, so it must match the one given to startChild.
QOR_TEST_CHILD(TqImportOnAFullDisk, tqImportOnAFullDisk);
} // namespace

// A disk that fills up while the statement is committed (a file-size limit in a child process):
// nothing of the statement stays, and the failure names the statement database, not a line.
TEST_F(TqWriterTest, AFullDiskAtTheCommitLeavesNothingAndNamesTheDatabase)
{
    const tq::Paths p = tq::writeLargeStatement(src.path(), 30000, 3000);
    // rowsText is given a database that outlives the call, and the temporary owner closes it at
    // the end of the statement, before the child opens the same index.
    const QString registerBefore =
        tq::rowsText(*std::make_unique<db::Database>(core::openIndex()), "SELECT * FROM Vidariziz ORDER BY rowid");
    // Room for the model's copy and the journals, not for the statement's rows.
    const qint64 limit =
        2 * std::max(QFileInfo(core::indexDbPath()).size(), QFileInfo(core::modelDbPath()).size()) + (256 << 10);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QOR_FULL_APP", install.app());
    env.insert("QOR_FULL_IMPORT", importDir);
    env.insert("QOR_FULL_FILES", src.path());
    child.setProcessEnvironment(env);
    // Runs in the child between fork and exec, so the test process keeps its own limits and can
    // import the statement later.
    child.setChildProcessModifier([limit] {
        // The signal's default action ends the process. Ignored, which lasts across exec, it lets
        // the write fail with an error that the import has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit holds for each file by itself, in bytes: twice the larger of the index and
        // model databases, plus 256 KiB. The soft and hard limits are equal.
        rlimit r{rlim_t(limit), rlim_t(limit)};
        ::setrlimit(RLIMIT_FSIZE, &r);
    });
    test::startChild(child, "TqImportOnAFullDisk");
    ASSERT_TRUE(child.waitForFinished(180000));
    // An end by signal would mean the import died on the limit and did not report it.
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(out.size(), 2) << out.join('\n').toStdString();
    EXPECT_EQ(out[0], "ERROR " + import::kErroDesconhecidoArquivo);
    // The place is the statement database without a line, although the writer had been working
    // through input lines.
    EXPECT_TRUE(
        QRegularExpression("^PLACE Vemla\\d{25}\\.DAT \\(gravação do banco de dados\\)$").match(out[1]).hasMatch())
        << out[1].toStdString();
    const QString shown = out.mid(2).join('\n');
    // SQLite's code 10 is an I/O error and 13 a full database. Which one appears depends on
    // whether the write is refused outright or cut short, so either will do.
    EXPECT_TRUE(shown.contains(Failure::engineDescription(10)) || shown.contains(Failure::engineDescription(13)))
        << shown.toStdString();

    // Nothing of it stays: no statement database, no register row, the card register as it was.
    EXPECT_TRUE(statements().isEmpty()) << statements().join(' ').toStdString();
    {
        // The block closes this connection before the import below opens the index for writing.
        db::Database index = core::openIndex();
        EXPECT_EQ(index.scalar("PRAGMA integrity_check").toString(), "ok");
        EXPECT_EQ(index.scalar("SELECT count(*) FROM TOV_ArquivosImportados").toInt(), 0);
        EXPECT_EQ(tq::rowsText(index, "SELECT * FROM Vidariziz ORDER BY rowid"), registerBefore);
    }
    // With room again the same statement goes in.
    import::ImportTables tables;
    // Reads the same four files that the child was given, this time in a process without the size
    // limit.
    ASSERT_EQ(import::LeArquivosImportacao(files, tables), "");
    const import::TqSaveResult again = SaveDataCorporate(tables, files);
    ASSERT_EQ(again.error, "");
    EXPECT_EQ(again.transactions, 30000);
}
