// The summary records of an LW file: card-member summaries with their sums, the master rows they
// name, control-account summaries (statement and index copies) and the file summary.
#include "import/LwSummaries.h"
#include "core/Session.h"
#include "import/ImportRun.h"
#include "import/LwImport.h"
#include "import/StatementDatabase.h"
#include "platform/ui/Ui.h"
#include "tests/import/LwSample.h"

#include <QDir>
#include <optional>

using namespace qor;
namespace s = qor::test::lwfile;

namespace {

// Apart from the sums test, which fills a database by hand, the tests put LW files into the
// reception folder, run a batch and read back what reached the statement database, the index
// database and the folders. The helpers keep no state: each call lists or opens again, so a check
// sees what the last batch left.
class LwSummariesTest : public s::LwFixture {
protected:
    import::LwBatchResult batch(const import::LwStage& stage = {}) { return import::ImportaArquivosLW(nullptr, stage);
} QString lwPath(int i = 0) const
{
    // Index 0 is the first statement in the folder's listing. When a batch made fewer databases
    // than a test expects, value() gives an empty string instead of reading out of range.
    return QDir(importDir).filePath(importFolder("*_LW.DAT").value(i));
}
QStringList receptionFiles() const
{
    return QDir(reception.path()).entryList(QDir::Files, QDir::Name);
}

static QStringList dbRows(const QString& path, const QString& sql)
{
    // The connection is read-only and is closed on return, so a check can't alter the statement
    // and doesn't hold it open during the next batch.
    db::Database d = core::openStatement(path, db::Mode::ReadOnly);
    return asText(d, sql);
}
static qint64 cardNumber(const std::string& card)
{
    // Master and transaction rows are compared by the card as an integer, while the samples carry
    // it as text. A text that isn't a number would give 0.
    return QByteArray::fromStdString(card).toLongLong();
}

// A file of one company dated `date` with the given lines after its header.
QString receiveLines(const QString& name, const std::vector<std::string>& lines, const std::string& date = "20240315",
                     const std::string& company = "123456789", const std::string& letter = "L")
{
    std::vector<std::string> all{s::header(company, date, letter)};
    all.insert(all.end(), lines.begin(), lines.end());
    return receive(name, s::file(all));
}
}; // namespace

// Builds a transaction from the fields that the sums depend on, plus a number that tells
// transactions apart; the rest keeps the sample's defaults. The sign travels in its own field, so
// amount is given without one: a credit of 150.00 is "-" with 15000.
s::Transaction tx(const std::string& card, const std::string& sign, long long amount, const std::string& currency,
                  const std::string& description, const std::string& number)
{
    s::Transaction t;
    t.card = card;
    t.sign = sign;
    // Room for 15 digits and the terminating zero. 1000 becomes "000000000001000"; an amount of
    // more than 15 digits would be cut off by snprintf.
    char b[16];
    std::snprintf(b, sizeof b, "%015lld", amount);
    t.amount = b;
    t.currency = currency;
    t.d1 = description;
    t.number = number;
    return t;
}

} // namespace

// Checks the rules that sort a card's transactions into debits, credits and payments, on rows
// inserted directly so that no file parsing is involved. The three single-sum functions must agree
// with the one pass of SomasLW over the same rows.
TEST_F(LwSummariesTest, SumsReadTheCardsTransactionsOnce)
{
    QString path;
    ASSERT_EQ(import::createStatementDatabase(importDir, "somas.DAT", &path), "");
    db::Database d = core::openStatement(path);
    const auto add = [&](qint64 card, const char* sign, qint64 amount, int currency, const QVariant& text) {
        d.exec("INSERT INTO TRA_Transacao (TRA_NumCartaoGasto, TRA_SinalTransa, TRA_ValTransa, TRA_CodMoeda,"
               " TRA_DescTransa) VALUES (?, ?, ?, ?, ?)",
               {card, QString(sign), amount, currency, text});
    };
    // Here the currency is already the stored code, 0 for reais and 1 for dollars, not the 986 and
    // 840 of the files.
    add(1, "+", 1000, 0, "COMPRA");
    add(1, "+", 2000, 1, "COMPRA NO EXTERIOR");
    add(1, "+", 500, 0, "x23 credito referente a estorno"); // LIKE is case-blind
    add(1, "+", 700, 0, "PAGAMENTO RECEBIDO");
    add(1, "-", 15000, 0, "ESTORNO");
    add(1, "-", 5000, 1, "ajuste");
    add(1, "-", 300, 0, "SEU PAGAMENTO RECEBIDO, OBRIGADO");
    add(1, "-", 400, 0, "PAGAMENTO ATRAVES DE DEBITO");
    add(1, "-", 600, 0, "CREDITO POR TRANSFERENCIA  DE SALDO CREDOR"); // two blanks: a payment and a credit
    add(1, "-", 800, 0, "CREDITO POR TRANSFERENCIA DE SALDO CREDOR");  // one blank: neither
    add(1, "-", 900, 0, "DEBITO REFERENTE A ALOCACAO DE PAGAMENTOS");
    add(1, "+", 100, 0, QVariant()); // no description: counted nowhere
    add(1, "*", 100, 0, "SINAL DESCONHECIDO");
    add(2, "+", 3000000000LL, 0, "ACIMA DE 32 BITS");
    add(2, "+", 3000000000LL, 0, "ACIMA DE 32 BITS");

    // One prepared statement serves all three cards, so each call must start afresh: a leftover
    // binding or an unfinished read would show in the results of card 2 or card 3.
    db::Statement rows = import::PreparaSomasLW(d);
    const import::LwSums one = import::SomasLW(rows, 1);
    // Of the "+" rows in reais only COMPRA counts. The 500 and the 700 are left out because their
    // texts speak of a credit and of a payment, and they aren't set off against those sums either.
    EXPECT_EQ(one.debitosReais, 1000);
    EXPECT_EQ(one.debitosDolares, 2000);
    // 15000 + 5000 + 600 = 20600, stored as a negative sum. The 5000 are dollars: credits, unlike
    // debits, are not split by currency.
    EXPECT_EQ(one.creditos, -20600);
    // 300 + 400 + 600 + 900 = 2200, negative as well. The 600 with two blanks is in this sum and
    // in the credits, while the 800 with one blank is in neither, so the blanks in the compared
    // text must be kept exactly.
    EXPECT_EQ(one.pagamentos, -2200);
    EXPECT_EQ(import::SomasLW(rows, 2).debitosReais, 6000000000LL);
    // A card without transactions gives four zeros, not an error or a null.
    const import::LwSums none = import::SomasLW(rows, 3);
    EXPECT_EQ(none.debitosReais + none.debitosDolares + none.creditos + none.pagamentos, 0);
    EXPECT_EQ(import::SomaDebitosLW(d, 1, 1), 2000);
    EXPECT_EQ(import::SomaCreditosLW(d, 1), -20600);
    EXPECT_EQ(import::SomaPagamentosLW(d, 1), -2200);

    // Through the card index; the summary's look-up through its index on the trimmed values.
    import::GarantirIndicesResumoLW(d);
    // SQLite uses an index on an expression only when the query repeats that expression with the
    // same collation. Changing trim() or COLLATE NOCASE in either the index or the look-up would
    // leave the results right but turn each look-up into a scan, which only the plan reveals.
    const auto plan = [&](const QString& sql) { return asText(d, "EXPLAIN QUERY PLAN " + sql).join(' '); };
    EXPECT_TRUE(plan("SELECT TRA_SinalTransa, TRA_CodMoeda, TRA_ValTransa, TRA_DescTransa FROM TRA_Transacao WHERE "
                     "TRA_NumCartaoGasto = 1")
                    .contains("USING INDEX TRA_Transacao_NumCartaoGasto"));
    EXPECT_TRUE(plan("SELECT 1 FROM TB_Transactions_Summary2 WHERE trim(CardMemberAccountNumber) = ?1 COLLATE NOCASE "
                     "AND trim(CardmemberEmbossedName) = ?2 COLLATE NOCASE LIMIT 1")
                    .contains("USING INDEX TB_Transactions_Summary2_Trimmed"));
}

// Checks the whole row, and through SELECT * also the order of the columns. Amounts copied from
// the record keep their 15 digits with leading zeros, while the computed sums are stored as plain
// numbers, so both forms stand side by side in one row.
TEST_F(LwSummariesTest, CardMemberSummaryInsertedWithItsSums)
{
    const std::string c1 = s::card(1), c2 = s::card(2);
    s::CardSummary real;
    real.name = "PORTADOR D'AVILA"; // stored and looked up without the apostrophe
    s::CardSummary quiet;
    quiet.card = c2;
    quiet.name = "SEM TRANSACOES";
    // The transactions come before the summaries. The card's sums are 15000 + 5000 = 20000 in
    // credits, 1000 in debits in reais (986) and 2500 in debits in dollars (840); c2 has a summary
    // but no transaction.
    receiveLines("LW_S.txt",
                 {s::layout1(tx(c1, "+", 1000, "986", "COMPRA", "T1")),
                  s::layout1(tx(c1, "-", 15000, "986", "ESTORNO", "T2")),
                  s::layout1(tx(c1, "-", 5000, "986", "ESTORNO", "T3")),
                  s::layout1(tx(c1, "+", 2500, "840", "COMPRA", "T4")), s::layout2(real), s::layout2(quiet)});
    ASSERT_EQ(batch().descricao, "");
    const QStringList rows = dbRows(lwPath(), "SELECT * FROM TB_Transactions_Summary2 ORDER BY rowid");
    ASSERT_EQ(rows.size(), 2);
    const QString pad7(7, ' '), pad12(12, ' ');
    // The name field is 25 wide and the apostrophe is dropped after the padding: 16 characters and
    // 9 blanks go in, 15 characters and the same 9 blanks are stored. The sign before the credits
    // is "-" because their sum is below zero.
    EXPECT_EQ(rows[0], "CONTA01" + pad12 + "|" + QString::fromStdString(c1) +
                           "   |+|000000000010000|-|-20000|+|"
                           "000000000020000|+|1000|PORTADOR DAVILA" +
                           QString(9, ' ') +
                           "|EMP001    |+|000000000030000|-|"
                           "000000000001000|+|000000000000100|+|000000000000200|+|000000000000300|+|"
                           "000000000000400|AT|00|986|0000000052000|000000000000000|+|0|+|2500|0");
    // Without transactions the sums are 0 and their signs "+".
    EXPECT_TRUE(rows[1].contains("|+|000000000010000|+|0|+|000000000020000|+|0|SEM TRANSACOES"));
    EXPECT_TRUE(rows[1].endsWith("|+|0|+|0|0"));
}

// The sums of the card-member summary are those of the card's stored transactions: in a new
// database, in one where a repeated transaction changed its text, and in a merge.
TEST_F(LwSummariesTest, SummarySumsAreThoseOfTheStoredTransactions)
{
    // Each case is checked twice, against fixed numbers and against the sums recomputed from the
    // stored transactions. The second check catches a summary computed from the file's lines
    // instead of the table, where repeated transactions have already been merged.
    const std::string c1 = s::card(1);
    const std::vector<std::string> varied{
        s::layout1(tx(c1, "+", 1000, "986", "COMPRA", "T1")),
        s::layout1(tx(c1, "+", 2000, "840", "COMPRA NO EXTERIOR", "T2")),
        s::layout1(tx(c1, "+", 500, "986", "x23 credito referente a estorno", "T3")),
        s::layout1(tx(c1, "+", 700, "986", "PAGAMENTO RECEBIDO", "T4")),
        s::layout1(tx(c1, "-", 15000, "986", "ESTORNO", "T5")),
        s::layout1(tx(c1, "-", 5000, "840", "ajuste", "T6")),
        s::layout1(tx(c1, "-", 300, "986", "SEU PAGAMENTO RECEBIDO, OBRIGADO", "T7")),
        s::layout1(tx(c1, "-", 400, "986", "PAGAMENTO ATRAVES DE DEBITO", "T8")),
        s::layout1(tx(c1, "-", 600, "986", "CREDITO POR TRANSFERENCIA  DE SALDO CREDOR", "T9")),
        s::layout1(tx(c1, "-", 900, "986", "DEBITO REFERENTE A ALOCACAO DE PAGAMENTOS", "T10")),
        s::layout1(tx(c1, "*", 100, "986", "SINAL DESCONHECIDO", "T11")),
        s::layout1(tx(s::card(2), "+", 3000000000LL, "986", "OUTRO CARTAO", "T12")),
        s::layout2({})};
    // Credits, reais and dollar debits, payments.
    const QString sums = "CardmemberCredits, PreviousCardmemberBalance, PreviousCardmemberBalanceDolar, SomaPagamentos";
    // Runs the same sum code on the finished database and lists the values in the order of the
    // columns in sums, so that both results can be compared as one text.
    const auto stored = [&](const QString& path) {
        db::Database d = core::openStatement(path, db::Mode::ReadOnly);
        db::Statement rows = import::PreparaSomasLW(d);
        const import::LwSums s = import::SomasLW(rows, cardNumber(c1));
        return QStringList{QStringList{QString::number(s.creditos), QString::number(s.debitosReais),
                                       QString::number(s.debitosDolares), QString::number(s.pagamentos)}
                               .join('|')};
    };
    // There is no condition on the card, so the expected single row also shows that card 2, which
    // has a transaction but no summary record, gets no row, and that a merge updates the row
    // instead of adding one.
    const auto summary = [&](const QString& path) {
        return dbRows(path, "SELECT " + sums + " FROM TB_Transactions_Summary2");
    };

    receiveLines("LW_N.txt", varied);
    ASSERT_EQ(batch().descricao, "");
    EXPECT_EQ(summary(lwPath()), QStringList{"-20600|1000|2000|-2200"});
    EXPECT_EQ(summary(lwPath()), stored(lwPath()));

    // The same due date: merged, one transaction written over with a payment's text.
    receiveLines("LW_M.txt",
                 {s::layout1(tx(c1, "+", 1000, "986", "PAGAMENTO RECEBIDO", "T1")),
                  s::layout1(tx(c1, "+", 4000, "986", "COMPRA", "T20")), s::layout2({})},
                 "20240318");
    ASSERT_EQ(batch().descricao, "");
    // T1 now has a payment's text, so its 1000 leave the debits; with its "+" sign it doesn't
    // enter the payments. T20 adds 4000, which gives 1000 - 1000 + 4000 = 4000, and the other sums
    // stay.
    EXPECT_EQ(summary(lwPath()), QStringList{"-20600|4000|2000|-2200"});
    EXPECT_EQ(summary(lwPath()), stored(lwPath()));

    // Another letter, a new database: the repeated transaction's last text counts.
    std::vector<std::string> repeated = varied;
    // The repeat goes in front of the last line, the summary record, so it belongs to the
    // transactions loaded before that record. T1 is the only debit in reais of this card, so the
    // sum falls from 1000 to 0.
    repeated.insert(repeated.end() - 1, s::layout1(tx(c1, "+", 1000, "986", "PAGAMENTO RECEBIDO", "T1")));
    receiveLines("LW_D.txt", repeated, "20240315", "123456789", "D");
    ASSERT_EQ(batch().descricao, "");
    EXPECT_EQ(summary(lwPath(1)), QStringList{"-20600|0|2000|-2200"});
    EXPECT_EQ(summary(lwPath(1)), stored(lwPath(1)));
}

// A card gets one row for its reais and dollar records together. A second record fills the columns
// of its own currency and must not wipe out what the first one left: zero or blank values keep the
// stored ones, while the currency indicator is overwritten.
TEST_F(LwSummariesTest, KeepIfZeroAndConditionalSignsOnUpdate)
{
    s::CardSummary real;
    real.balanceSign = "+";
    real.balance = "000000000020000";
    real.rate = "0000000000000";
    real.reais = "000000000000000";
    // The dollar record has a zero in days30 on purpose: after a reais record, the stored 100 must
    // survive it.
    s::CardSummary dollar;
    dollar.currency = "840";
    dollar.balanceSign = "-";
    dollar.balance = "000000000007777";
    dollar.rate = "0000000052000";
    dollar.reais = "000000000012345";
    dollar.days30 = "000000000000000";
    // A rate of blanks is accepted and treated like a zero rate: 11111 stays. The changed days30
    // of 999 proves that the rest of the record is still applied.
    s::CardSummary blankRate = real;
    blankRate.rate = "             ";
    blankRate.days30 = "000000000000999";
    s::CardSummary zeros = real;
    zeros.balance = "000000000000000";
    zeros.days30 = "000000000000000";
    zeros.accumulatedDebits = "000000000000000";
    s::CardSummary firstRate = real;
    firstRate.rate = "0000000011111";

    const QString columns = "CardmemberBalance, SignIndicator3, CardmemberBalanceDolar, SignIndicator11, "
                            "DollarBalanceConversionRateCycleCut, AmountinReaisresultedfromDollarBalanceConversion, "
                            "CardmemberBalanceof30days, AccumulatedCardmemberDebits, CurrencyIndicator";
    struct Case {
        const char* name;
        s::CardSummary first, second;
        QString expected;
    } cases[] = {
        // The insert of a dollar record: "0" in reais, its own balance in dollars.
        {"dollar alone",
         dollar,
         {},
         "0|-|000000000007777|-|0000000052000|000000000012345|000000000000000|"
         "000000000030000|840"},
        {"real then dollar", real, dollar,
         "000000000020000|-|000000000007777|-|0000000052000|000000000012345|000000000000100|000000000030000|840"},
        {"dollar then real", dollar, real,
         "000000000020000|+|000000000007777|-|0000000052000|000000000012345|000000000000100|000000000030000|986"},
        {"blank rate", firstRate, blankRate,
         "000000000020000|+|0|+|0000000011111|000000000000000|000000000000999|000000000030000|986"},
        {"zero rate", firstRate, real,
         "000000000020000|+|0|+|0000000011111|000000000000000|000000000000100|000000000030000|986"},
        {"zero balances", real, zeros,
         "000000000020000|+|0|+|0000000000000|000000000000000|000000000000100|000000000030000|986"},
    };
    int n = 0;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        // Both records must name the same card to meet in one row. Each case takes a card of its
        // own, 101 to 106, because the rows of earlier cases stay in the statement.
        c.first.card = c.second.card = s::card(100 + n);
        // Days 11 to 16 of March, so each case is a file of another date although the name is the
        // same.
        const std::string date = "202403" + std::to_string(10 + n);
        std::vector<std::string> lines{s::layout2(c.first)};
        // "dollar alone" checks the insert by itself, so its second record, which has a card by
        // now, is not sent.
        if (!c.second.card.empty() && QString(c.name) != "dollar alone")
            lines.push_back(s::layout2(c.second));
        receiveLines("LW_K.txt", lines, date);
        ASSERT_EQ(batch().descricao, "");
        EXPECT_EQ(dbRows(lwPath(), QString("SELECT %1 FROM TB_Transactions_Summary2 WHERE trim("
                                           "CardMemberAccountNumber) = '%2'")
                                       .arg(columns, QString::fromStdString(c.first.card))),
                  QStringList{c.expected});
    }
}

// The records before the failing one are valid, so a file that fails late must take its earlier
// rows with it: no database, register row or history row remains, and the file stays in reception.
TEST_F(LwSummariesTest, AFailingSummaryLeavesNothingOfTheFile)
{
    s::CardSummary first;
    s::CardSummary blank = first;
    // 15 blanks, the full width of columns 91 to 105. A balance, unlike the conversion rate, may
    // not be blank.
    blank.balance = "               ";
    s::CardSummary other;
    other.card = s::card(2);
    s::CardSummary oversize;
    // 19 nines fill the card field, but the largest signed 64-bit number is 9223372036854775807,
    // so the value passes as digits and fails as a number.
    oversize.card = "9999999999999999999";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        QString line;
        QString shown;
    } cases[] = {
        {"blank amount in an update",
         {s::layout2(first), s::layout2(blank)},
         "3",
         "Arquivo LW_F.txt, linha 3: saldo do card member (colunas 91 a 105) em branco ou não numérico.(13)"},
        {"the third of three records",
         {s::layout2(first), s::layout2(other), s::layout2(oversize)},
         "4",
         "Arquivo LW_F.txt, linha 4: conta do card member (colunas 21 a 39) grande demais: \"9999999999999999999\"."
         "(13)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages pile up between cases; without this the second case would find two. The file
        // left in reception by the first case is replaced, as both use the same name.
        ui::testing::clear();
        receiveLines("LW_F.txt", c.lines);
        const import::LwBatchResult r = batch();
        EXPECT_TRUE(r.descricao.contains("'Erro Desconhecido no Arquivo LW_F.txt linha " + c.line + "'"))
            << r.descricao.toStdString();
        ASSERT_EQ(ui::testing::shown().size(), 1);
        EXPECT_EQ(ui::testing::shown()[0].text, c.shown);
        EXPECT_EQ(receptionFiles(), QStringList{"LW_F.txt"});
        EXPECT_TRUE(importFolder().isEmpty());
        EXPECT_TRUE(registerRows().isEmpty());
        EXPECT_TRUE(historyRows().isEmpty());
    }
}

// Summaries add the card members, cost centres and companies that no transaction has brought. Rows
// from transactions hold more detail and must not be doubled or overwritten by the poorer ones
// from a summary.
TEST_F(LwSummariesTest, MasterRowsOfTheSummaries)
{
    const std::string c1 = s::card(1), c5 = s::card(5), c6 = s::card(6);
    s::CardSummary a;
    a.card = c1; // already written by its transaction: no second card member
    a.account = "CC01";
    s::CardSummary b;
    b.card = c5;
    b.account = "CONTA02";
    b.name = "CINCO";
    s::CardSummary b2 = b; // the same card and account again
    s::CardSummary d;
    d.card = c6;
    d.account = "CONTA02";
    d.name = "SEIS";
    receiveLines("LW_M.txt", {s::layout1({}), s::layout2(a), s::layout2(b), s::layout2(b2), s::layout2(d)});
    ASSERT_EQ(batch().descricao, "");
    const QString path = lwPath();
    // The first row comes from the transaction and keeps its employee field, 123; the rows made
    // from summaries have that field empty.
    EXPECT_EQ(dbRows(path, "SELECT CMR_NumComp, CMR_NumCartaoPrinc, CMR_CentroDeCusto, CMR_NumCartaoGasto,"
                           " CMR_ContaCliente, CMR_NomePortador, CMR_RegFunc FROM CMR_CardMember ORDER BY rowid"),
              (QStringList{QString("123456789|%1|CC01|%1|50|PORTADOR UM|123").arg(cardNumber(c1)),
                           QString("123456789|%1|CONTA02|%1|50|CINCO|").arg(cardNumber(c5)),
                           QString("123456789|%1|CONTA02|%1|50|SEIS|").arg(cardNumber(c6))}));
    // The cost centre of the transaction keeps its row; the summary's account comes once.
    EXPECT_EQ(dbRows(path, "SELECT * FROM CCO_CentroCusto ORDER BY rowid"),
              (QStringList{QString("123456789|%1|CC01|CENTRO DE CUSTO UM").arg(cardNumber(c1)),
                           QString("123456789|%1|CONTA02|CONTA02").arg(cardNumber(c5))}));
    // The company has its card rows: no placeholder.
    EXPECT_EQ(dbRows(path, "SELECT count(*) FROM EMP_Empresa WHERE EMP_NumCartaoPrinc = 0"), QStringList{"0"});

    // A company with summaries only gets one placeholder, named by its number; its first transaction
    // in a later file of the same statement replaces it by its card's row.
    s::CardSummary e;
    e.card = s::card(7);
    e.account = "CONTA09";
    // Two summaries, yet one placeholder: a main card of 0 marks it. It goes into the same
    // statement as the first company, since the due date is the same.
    receiveLines("LW_P.txt", {s::layout2(e), s::layout2(e)}, "20240316", "987654321");
    ASSERT_EQ(batch().descricao, "");
    EXPECT_EQ(dbRows(path, "SELECT EMP_NumComp, EMP_NumCartaoPrinc, EMP_NomeComp, EMP_DtVenc FROM EMP_Empresa"
                           " WHERE EMP_NumCartaoPrinc = 0"),
              QStringList{"987654321|0|987654321|2024-04-10 00:00:00"});
    s::Transaction t = tx(s::card(7), "+", 10, "986", "COMPRA", "T9");
    // The transaction's company field is padded with zeros to 18 digits and must match the
    // 987654321 of the header as a number, or the placeholder would not be found.
    t.company = "000000000987654321";
    receiveLines("LW_Q.txt", {s::layout1(t), s::layout2(e)}, "20240317", "987654321");
    ASSERT_EQ(batch().descricao, "");
    EXPECT_EQ(dbRows(path, "SELECT EMP_NumCartaoPrinc FROM EMP_Empresa WHERE EMP_NumComp = 987654321"),
              QStringList{QString::number(cardNumber(s::card(7)))});
}

// A control-account summary is identified by account and currency, and the last one read wins,
// within a file as well as across files of a statement.
TEST_F(LwSummariesTest, ControlAccountSummariesOfTheStatementAreReplaced)
{
    s::AccountSummary a;
    a.name = "CONTA D'OESTE";
    s::AccountSummary again = a;
    again.debits = "000000000099999";
    s::AccountSummary dollar = a;
    dollar.currency = "840";
    receiveLines("LW_3.txt", {s::layout3(a), s::layout3(dollar), s::layout3(again)});
    ASSERT_EQ(batch().descricao, "");
    const QString path = lwPath();
    const QString columns = "BasicControlAccountNumber, BasicControlAccountDebitAmount, BasicControlAccountName, "
                            "CurrencyIndicator, CardsInForce, DecimalPlaceNumberforBasicControlAccountBalanceof120days";
    const QString name = "CONTA DOESTE" + QString(22, ' ');
    // The reais row comes second although it was read first: the repeat removes the old row and
    // inserts a new one at the end, so the 840 row moves up.
    EXPECT_EQ(dbRows(path, "SELECT " + columns + " FROM TB_Account_Transactions_Summary3 ORDER BY rowid"),
              (QStringList{"CONTA01" + QString(12, ' ') + "|000000000050000|" + name + "|840|00012|2",
                           "CONTA01" + QString(12, ' ') + "|000000000099999|" + name + "|986|00012|2"}));
    // The same accounts in a later file of the same statement replace their rows.
    receiveLines("LW_3B.txt", {s::layout3(a)}, "20240318");
    ASSERT_EQ(batch().descricao, "");
    EXPECT_EQ(dbRows(path, "SELECT BasicControlAccountDebitAmount, CurrencyIndicator FROM "
                           "TB_Account_Transactions_Summary3 ORDER BY rowid"),
              (QStringList{"000000000050000|840", "000000000050000|986"}));
}

// Unlike the control-account summaries, these rows are not matched with stored ones, so importing
// another file of the statement grows the table: 3 rows and 1 more make 4.
TEST_F(LwSummariesTest, FileSummaryRowsAreAdded)
{
    s::FileSummary f;
    f.name = "D'ARTAGNAN LTDA";
    receiveLines("LW_4.txt", {s::layout2({}), s::layout4(f), s::layout4({.account = "RCA0002"}),
                              s::layout4({.account = "RCA0003", .currency = "840"})});
    ASSERT_EQ(batch().descricao, "");
    const QString path = lwPath();
    EXPECT_EQ(dbRows(path, "SELECT RequestingControlAccountNumber, RCAName, CurrencyIndicator, RunDate, CardsinForce,"
                           " TotalDebitAmount, DecimalPlaceNumberforRequestingControlAccountBalanceof120days FROM "
                           "TB_Overall_File_Summary4 ORDER BY rowid"),
              (QStringList{"RCA0001" + QString(12, ' ') + "|DARTAGNAN LTDA" + QString(20, ' ') +
                               "|986|20240315|00042|000000000099999|2",
                           "RCA0002" + QString(12, ' ') + "|CONTA REQUISITANTE" + QString(17, ' ') +
                               "|986|20240315|00042|000000000099999|2",
                           "RCA0003" + QString(12, ' ') + "|CONTA REQUISITANTE" + QString(17, ' ') +
                               "|840|20240315|00042|000000000099999|2"}));
    // Another file of the same statement adds its rows a second time.
    receiveLines("LW_4B.txt", {s::layout2({}), s::layout4(f)}, "20240319");
    ASSERT_EQ(batch().descricao, "");
    EXPECT_EQ(dbRows(path, "SELECT count(*) FROM TB_Overall_File_Summary4"), QStringList{"4"});
}

// Without a due date there is no statement to write to, so the account summaries go to the index
// database, with the archive's name, the import date and the company beside them. There a later
// file replaces rows by company, month and type.
TEST_F(LwSummariesTest, IndexCopyOfAFileWithoutDueDate)
{
    s::AccountSummary a;
    a.cycleAccount = "";
    // In the index the account is stored trimmed on both sides, whereas the statement's copy keeps
    // its padding of 12 blanks.
    a.account = "   CONTA01";
    s::AccountSummary b = a;
    b.account = "CONTA02";
    b.currency = "840";
    receiveLines("LW_I.txt", {s::layout3(a), s::layout3(b), s::layout4({.name = "REQ'UISITANTE"})});
    const QDate today = QDate::currentDate();
    ASSERT_EQ(batch().descricao, "");
    // Taken now, while the folder holds a single archive; the last checks need this name after the
    // file itself is gone.
    const QString archive = importFolder("*.txt").value(0);
    const QString columns = "\"Código\", DataImportacaoArquivo, BasicControlAccountNumber, BasicControlAccountName, "
                            "FileTypeName, OriginalFileName, DataImportacao, CompanyNumber, CurrencyIndicator, "
                            "SignIndicator1, BasicControlAccountDebitAmount, CardsInForce";
    // The name comes from the file summary, which is the last line, so it has to reach rows whose
    // own records were read before it.
    const QString rest = "|REQUISITANTE" + QString(22, ' ') + "|LW4410 - Real|" + archive + "|" +
                         today.toString("dd/MM/yyyy") + "|123456789|";
    EXPECT_EQ(rows("SELECT " + columns + " FROM TB_Account_Transactions_Summary3 ORDER BY rowid"),
              (QStringList{"1|2024-03-15|CONTA01" + rest + "986|+|000000000050000|00012",
                           "2|2024-03-15|CONTA02" + rest + "840|+|000000000050000|00012"}));

    // Codes follow the highest one stored, also once rows were deleted.
    {
        // Leaves the codes 2 and 7, so that the next must be 8; counting the rows would give 3.
        // The row with code 7 has no date and belongs to company X, so the later replacement must
        // pass it by.
        db::Database index = core::openIndex();
        index.exec("DELETE FROM TB_Account_Transactions_Summary3 WHERE \"Código\" = '1'");
        index.exec("INSERT INTO TB_Account_Transactions_Summary3 (\"Código\", CompanyNumber) VALUES ('7', 'X')");
    }
    // Another month of the same company: added. The same month and type again: replaced, with its
    // history row and archive.
    receiveLines("LW_J.txt", {s::layout3(a)}, "20240415");
    ASSERT_EQ(batch().descricao, "");
    EXPECT_EQ(rows("SELECT \"Código\" FROM TB_Account_Transactions_Summary3 ORDER BY rowid"),
              (QStringList{"2", "7", "8"}));
    // The new file is dated the 20th and the first one the 15th: only the month counts for the
    // replacement. April's row and its history row stay, which leaves two history rows.
    receiveLines("LW_L.txt", {s::layout3(b)}, "20240320");
    ASSERT_EQ(batch().descricao, "");
    EXPECT_EQ(rows("SELECT \"Código\", OriginalFileName FROM TB_Account_Transactions_Summary3 WHERE "
                   "DataImportacaoArquivo LIKE '2024-03%' ORDER BY rowid")
                  .size(),
              1);
    EXPECT_FALSE(QFile::exists(QDir(importDir).filePath(archive)));
    EXPECT_EQ(rows("SELECT count(*) FROM VemlaHistory WHERE NomeArquivo = '" + archive + "'"), QStringList{"0"});
    EXPECT_EQ(historyRows().size(), 2);
    // An account name taken from the file summary without a due date: empty without one.
    EXPECT_EQ(rows("SELECT BasicControlAccountName FROM TB_Account_Transactions_Summary3 WHERE "
                   "DataImportacaoArquivo = '2024-03-20'"),
              QStringList{""});
}

// A locked index database must fail the file as a whole, and the file must import normally once
// the lock is gone.
TEST_F(LwSummariesTest, TheIndexDatabaseInUseDuringTheIndexCopy)
{
    s::AccountSummary a;
    a.cycleAccount = "";
    receiveLines("LW_U.txt", {s::layout3(a)});
    // The connection is opened inside the callback but has to outlive it, so that the lock lasts
    // until the batch is over.
    std::optional<db::Database> holder;
    const import::LwBatchResult r = batch([&](const char* stage) {
        if (QString(stage) == "lines-loaded") {
            holder.emplace(core::openIndex());
            // BEGIN IMMEDIATE takes SQLite's write lock at once, without any write. Taken when the
            // lines are loaded, it leaves the earlier stages undisturbed and hits the index copy.
            holder->exec("BEGIN IMMEDIATE");
        }
    });
    // Closing the connection ends its transaction and frees the lock. This must come before the
    // final batch, which writes to the same database.
    holder.reset();
    EXPECT_TRUE(r.descricao.contains("'Erro Desconhecido no Arquivo LW_U.txt linha ")) << r.descricao.toStdString();
    EXPECT_EQ(receptionFiles(), QStringList{"LW_U.txt"});
    EXPECT_TRUE(importFolder().isEmpty());
    EXPECT_TRUE(historyRows().isEmpty());
    EXPECT_EQ(rows("SELECT count(*) FROM TB_Account_Transactions_Summary3"), QStringList{"0"});
    EXPECT_EQ(batch().descricao, "");
}
