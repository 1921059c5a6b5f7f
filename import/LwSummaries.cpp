/*
 * Writes the summary records of a read LW4410 file (layouts 2, 3 and 4) into their tables, one
 * function per table. Each of these prepares its statements once, walks its vector of the LwFile
 * in file order, and reports the current line, progress and, for layouts 2 and 3, a halfway stage
 * through the shared LwWriteContext. Layout 2 also needs sums per card, which come from the caller
 * or from TRA_Transacao as it stands at the time of the call. No function opens a transaction, so
 * when one throws, the rows already written are the caller's to undo.
 */
#include "import/LwSummaries.h"

#include <QStringList>
#include <cstring>
#include <initializer_list>

namespace qor::import {

namespace {

// A field's text, blanks kept, without apostrophes.
template <int N> QString text(const Fixed<N>& f)
{
    // Only apostrophes go: "D'AGUA  " becomes "DAGUA  ", one character short of the column width
    // but with its padding intact. Callers that compare without padding trim the result
    // themselves.
    return f.text().remove(QLatin1Char('\''));
}

// Works on a view, so nothing is copied and the result is valid only as long as the bytes behind
// `s`. A field of nothing but blanks gives an empty view.
std::string_view trimmedBytes(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A whole number: an optional sign and digits, blanks around; false for anything else (blank
// included) or a value beyond 64 bits.
bool integer(std::string_view s, qint64* out)
{
    // "  +0012 " gives 12 and "-5" gives -5, while "- 5" and "12 3" are refused because blanks are
    // accepted only at the ends.
    s = trimmedBytes(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Catches both a blank field and a lone sign; without it either would pass as 0. `out` is left
    // untouched on every false return.
    if (s.empty())
        return false;
    qint64 v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        // Digits are accumulated as a positive value and the sign is applied last, so the negation
        // cannot overflow. The cost is that the lowest 64-bit value, -9223372036854775808, is
        // refused, since its digits alone do not fit.
        if (__builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, c - '0', &v))
            return false;
    }
    *out = negative ? -v : v;
    return true;
}

// Ties number checks to one record, so that an error can name the file, the line and the columns.
// It keeps a reference to the LwFile and is meant to live for one turn of the loop.
class Failing {
public:
    Failing(const LwFile& file, int line) : file_(file), line_(line) {}
    // `start` is the field's first column, counted from 1, and the last is start + width - 1:
    // start 91 with width 15 reads "colunas 91 a 105".
    [[noreturn]] void fail(int start, int width, const char* what) const
    {
        throw ConversionError(lw::lineText(file_.nomeArquivo, line_,
                                           QStringLiteral("%1 (colunas %2 a %3) em branco ou não numérico.")
                                               .arg(QString::fromUtf8(what))
                                               .arg(start)
                                               .arg(start + width - 1)));
    }
    // N comes from the field's own type, so the reported width follows the record's declaration;
    // `start` is typed by hand at each call and has to be changed along with the layout in
    // LwRecords.h.
    template <int N> qint64 number(const Fixed<N>& f, int start, const char* what) const
    {
        qint64 v = 0;
        if (!integer(f.raw(), &v))
            fail(start, N, what);
        return v;
    }

private:
    // A reference, not a copy: the file has to outlive this object.
    const LwFile& file_;
    const int line_;
};

// An update's value that keeps the stored one: a null binding.
QVariant keepIfZero(qint64 newValue, const QString& text)
{
    // Goes together with COALESCE(?n, column) in the update: 0 binds null and the column keeps its
    // value, anything else stores `text`. The text is stored as read, so "000000000001500" keeps
    // its leading zeros, and `newValue` serves only for the test.
    return newValue == 0 ? QVariant() : QVariant(text);
}

// Runs a prepared insert once. The values are matched to columns by position alone, so their order
// and number must follow the statement's column list and its marks(n).
void insertRow(db::Statement& insert, const QStringList& values)
{
    // Bindings can only be changed on a statement that is not in the middle of a run, hence the
    // reset first. The one after step() ends the run, so that the statement does not stay active
    // between records.
    insert.reset();
    for (int i = 0; i < values.size(); ++i)
        insert.bindText(i + 1, values[i]);
    insert.step();
    insert.reset();
}

// Placeholder list for VALUES: marks(3) gives "?, ?, ?". `n` has to equal the number of columns
// named in the insert, and anything below 1 still gives one mark.
QString marks(int n)
{
    QString m = QStringLiteral("?");
    for (int i = 1; i < n; ++i)
        m += QStringLiteral(", ?");
    return m;
}

} // namespace

// Prepared apart from SomasLW so that a loop over many cards can reuse one statement and only bind
// another card each time.
db::Statement PreparaSomasLW(db::Database& conn)
{
    // SomasLW reads these columns by index (0 sign, 1 currency, 2 value, 3 description), so a
    // change of order here must be repeated there.
    return conn.prepare(QStringLiteral("SELECT TRA_SinalTransa, TRA_CodMoeda, TRA_ValTransa, TRA_DescTransa FROM "
                                       "TRA_Transacao WHERE TRA_NumCartaoGasto = ?"));
}

// Adds up all the sums of one card in a single pass over its transactions. `rows` must come from
// PreparaSomasLW; a card without transactions returns LwSums as it is constructed.
LwSums SomasLW(db::Statement& rows, qint64 card)
{
    LwSums sums;
    // Also clears what an earlier run may have left if it ended in an exception before its own
    // reset.
    rows.reset();
    rows.bindInt64(1, card);
    while (rows.step()) {
        if (rows.columnIsNull(3))
            continue; // a pattern never matches nor fails to match a missing text
        SomaTransacaoLW(sums, rows.columnUtf8(0), rows.columnInt64(1), rows.columnInt64(2), rows.columnUtf8(3));
    }
    rows.reset();
    return sums;
}

// `currency` 0 picks the debits in reais, 1 those in dollars, and any other value returns 0. Each
// call prepares the query and sums the whole card again, so loops are better served by one
// statement and SomasLW, as in AtualizaLayout2.
qint64 SomaDebitosLW(db::Database& conn, qint64 card, int currency)
{
    db::Statement rows = PreparaSomasLW(conn);
    const LwSums s = SomasLW(rows, card);
    return currency == 0 ? s.debitosReais : currency == 1 ? s.debitosDolares : 0;
}

// Takes no currency: credits are kept as one sum, unlike debits, which are split into reais and
// dollars.
qint64 SomaCreditosLW(db::Database& conn, qint64 card)
{
    db::Statement rows = PreparaSomasLW(conn);
    return SomasLW(rows, card).creditos;
}

// Same pass over the card's rows as the other two, returning only the payments.
qint64 SomaPagamentosLW(db::Database& conn, qint64 card)
{
    db::Statement rows = PreparaSomasLW(conn);
    return SomasLW(rows, card).pagamentos;
}

// Serves the lookup and the update of AtualizaLayout2, which search by trimmed card and name. It
// may be called repeatedly, since an existing index is left alone.
void GarantirIndicesResumoLW(db::Database& conn)
{
    // SQLite uses an index on expressions only when the query has the same expressions and
    // collation. These must therefore stay equal to `key` in AtualizaLayout2; otherwise results
    // are the same but each record scans the table.
    conn.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS main.TB_Transactions_Summary2_Trimmed ON "
                             "TB_Transactions_Summary2 (trim(CardMemberAccountNumber) COLLATE NOCASE, "
                             "trim(CardmemberEmbossedName) COLLATE NOCASE)"));
}

// Inserts or updates one row per card and embossed name. The currency is not part of that key, so
// a card's record in reais and its record in dollars share a row, and each fills its own balance
// column. Sums come from `known` when its flag is set, otherwise from the transactions on `conn`,
// which must then already be written.
void AtualizaLayout2(db::Database& conn, const LwFile& file, LwWriteContext& context, const LwCardSums* known)
{
    // The placeholder numbers are filled in per statement: ?1 and ?2 for the lookup, ?35 and ?36
    // for the update, after its 34 values. Both therefore test the same condition, and the update
    // touches what the lookup found.
    const QString key = QStringLiteral(" WHERE trim(CardMemberAccountNumber) = ?%1 COLLATE NOCASE AND "
                                       "trim(CardmemberEmbossedName) = ?%2 COLLATE NOCASE");
    // Prepared even when `known` supplies the sums; it is then simply not run.
    db::Statement sums = PreparaSomasLW(conn);
    db::Statement find =
        conn.prepare(QStringLiteral("SELECT 1 FROM TB_Transactions_Summary2") + key.arg(1).arg(2) + " LIMIT 1");
    // The 34 columns here are in the same order as the values given to insertRow below, and the
    // update numbers its parameters ?1 to ?34 in that order too. A new column has to be added in
    // all four places, and ?35 and ?36 moved on.
    db::Statement insert = conn.prepare(
        "INSERT INTO TB_Transactions_Summary2 (BasicControlAccountNumber, CardMemberAccountNumber, SignIndicator1,"
        " CardMemberDebits, SignIndicator2, CardmemberCredits, SignIndicator3, CardmemberBalance, SignIndicator4,"
        " PreviousCardmemberBalance, CardmemberEmbossedName, EmployeeID, SignIndicator5, AccumulatedCardmemberDebits,"
        " SignIndicator6, AccumulatedCardmemberCredits, SignIndicator7, CardmemberBalanceof30days, SignIndicator8,"
        " CardmemberBalanceof60days, SignIndicator9, CardmemberBalanceof90days, SignIndicator10,"
        " CardmemberBalanceof120days, CardmemberStatusCode, Cancelcodes, CurrencyIndicator,"
        " DollarBalanceConversionRateCycleCut, AmountinReaisresultedfromDollarBalanceConversion, SignIndicator11,"
        " CardmemberBalanceDolar, SignIndicator12, PreviousCardmemberBalanceDolar, SomaPagamentos) VALUES (" +
        marks(34) + ")");
    // A null value keeps what is stored.
    db::Statement update = conn.prepare(
        "UPDATE TB_Transactions_Summary2 SET BasicControlAccountNumber = ?1, CardMemberAccountNumber = ?2,"
        " SignIndicator1 = ?3, CardMemberDebits = ?4, SignIndicator2 = ?5, CardmemberCredits = ?6,"
        " SignIndicator3 = ?7, CardmemberBalance = COALESCE(?8, CardmemberBalance), SignIndicator4 = ?9,"
        " PreviousCardmemberBalance = COALESCE(?10, PreviousCardmemberBalance), CardmemberEmbossedName = ?11,"
        " EmployeeID = ?12, SignIndicator5 = ?13,"
        " AccumulatedCardmemberDebits = COALESCE(?14, AccumulatedCardmemberDebits), SignIndicator6 = ?15,"
        " AccumulatedCardmemberCredits = ?16, SignIndicator7 = ?17,"
        " CardmemberBalanceof30days = COALESCE(?18, CardmemberBalanceof30days), SignIndicator8 = ?19,"
        " CardmemberBalanceof60days = COALESCE(?20, CardmemberBalanceof60days), SignIndicator9 = ?21,"
        " CardmemberBalanceof90days = COALESCE(?22, CardmemberBalanceof90days), SignIndicator10 = ?23,"
        " CardmemberBalanceof120days = COALESCE(?24, CardmemberBalanceof120days), CardmemberStatusCode = ?25,"
        " Cancelcodes = ?26, CurrencyIndicator = ?27,"
        " DollarBalanceConversionRateCycleCut = COALESCE(?28, DollarBalanceConversionRateCycleCut),"
        " AmountinReaisresultedfromDollarBalanceConversion ="
        " COALESCE(?29, AmountinReaisresultedfromDollarBalanceConversion),"
        " SignIndicator11 = COALESCE(?30, SignIndicator11),"
        " CardmemberBalanceDolar = COALESCE(?31, CardmemberBalanceDolar),"
        " SignIndicator12 = COALESCE(?32, SignIndicator12),"
        " PreviousCardmemberBalanceDolar = COALESCE(?33, PreviousCardmemberBalanceDolar), SomaPagamentos = ?34" +
        key.arg(35).arg(36));

    const int n = int(file.layout2.size());
    // The record count is announced before the loop, and at(i + 1) follows after each record, so
    // the last call reports n of n.
    context.section(n);
    const QString zero = QStringLiteral("0");
    for (int i = 0; i < n; ++i) {
        const LwLayout2Record& r = file.layout2[size_t(i)];
        // Set before anything that can throw. On a failure the loop is left at once and the
        // context still holds the line of the record concerned.
        context.line = r.line;
        const Failing check(file, r.line);
        // Trimmed forms serve only as the key; the row itself stores both fields with their
        // padding, which is why the SQL trims the stored side.
        const QString card = text(r.CardMemberAccountNumber).trimmed();
        const QString name = text(r.CardmemberEmbossedName).trimmed();
        // The sums are looked up by number while the row is looked up by text, so the card is
        // converted here as well. 21 is the field's first column.
        const qint64 cardNumber =
            NumeroLW(r.CardMemberAccountNumber.raw(), file.nomeArquivo, r.line, 21, "conta do card member");
        const bool real = r.CurrencyIndicator == "986";
        const QString balance = text(r.CardmemberBalance);
        // The balance goes to one currency and the other gets "0". With code 986 and
        // "000000000001500", CardmemberBalance receives that text and CardmemberBalanceDolar "0";
        // with any other code it is the reverse.
        const QString balanceReais = real ? balance : zero, balanceDolares = real ? zero : balance;
        const LwSums s = known && known->known ? known->byCard.value(cardNumber) : SomasLW(sums, cardNumber);
        const QString creditos = QString::number(s.creditos), debitosReais = QString::number(s.debitosReais),
                      debitosDolares = QString::number(s.debitosDolares), pagamentos = QString::number(s.pagamentos);
        // The sign columns are derived from the sums, not from the record, and a sum of 0 counts
        // as "+". The number keeps its own minus: -500 is stored as "-500" with sign "-".
        const QString sign2 = s.creditos >= 0 ? QStringLiteral("+") : QStringLiteral("-");
        const QString sign4 = s.debitosReais >= 0 ? QStringLiteral("+") : QStringLiteral("-");

        // The lookup runs on the connection that writes, so it also sees rows from earlier turns
        // of this loop: a second record for the same card and name updates the row the first one
        // inserted.
        find.reset();
        find.bindText(1, card);
        find.bindText(2, name);
        const bool found = find.step();
        // Ends the read before the same table is written to.
        find.reset();
        if (!found) {
            // A new row takes the fields as they are, without the number checks of the update, so
            // a blank amount is stored as blanks. The zero balance of the other currency is also
            // stored, to be replaced if a record in that currency follows.
            // PreviousCardmemberBalance and PreviousCardmemberBalanceDolar receive the debit sums
            // in reais and in dollars.
            insertRow(insert, {text(r.BasicControlAccountNumber),
                               text(r.CardMemberAccountNumber),
                               text(r.SignIndicator1),
                               text(r.CardMemberDebits),
                               sign2,
                               creditos,
                               text(r.SignIndicator3),
                               balanceReais,
                               sign4,
                               debitosReais,
                               text(r.CardmemberEmbossedName),
                               text(r.EmployeeID),
                               text(r.SignIndicator5),
                               text(r.AccumulatedCardmemberDebits),
                               text(r.SignIndicator6),
                               text(r.AccumulatedCardmemberCredits),
                               text(r.SignIndicator7),
                               text(r.CardmemberBalanceof30days),
                               text(r.SignIndicator8),
                               text(r.CardmemberBalanceof60days),
                               text(r.SignIndicator9),
                               text(r.CardmemberBalanceof90days),
                               text(r.SignIndicator10),
                               text(r.CardmemberBalanceof120days),
                               text(r.CardmemberStatusCode),
                               text(r.Cancelcodes),
                               text(r.CurrencyIndicator),
                               text(r.DollarBalanceConversionRateCycleCut),
                               text(r.AmountinReaisresultedfromDollarBalanceConversion),
                               text(r.SignIndicator3),
                               balanceDolares,
                               text(r.SignIndicator12),
                               debitosDolares,
                               pagamentos});
        } else {
            // The numbers the update's rules read; a blank or non-numeric one fails the file.
            const qint64 balanceValue = check.number(r.CardmemberBalance, 91, "saldo do card member");
            // At most one of the two is not 0, so the other currency's balance is bound as null
            // and survives. A dollar record of 1500 gives reais 0 and dolares 1500:
            // CardmemberBalance stays as stored and CardmemberBalanceDolar is replaced.
            const qint64 reais = real ? balanceValue : 0, dolares = real ? 0 : balanceValue;
            // A blank rate, or one of 0 or less, keeps the stored rate.
            QVariant rate;
            // The blank test has to come first, because number() throws on a blank field. Text
            // that is neither blank nor a number still fails the file.
            if (!trimmedBytes(r.DollarBalanceConversionRateCycleCut.raw()).empty() &&
                check.number(r.DollarBalanceConversionRateCycleCut, 717, "taxa de conversão") > 0)
                rate = text(r.DollarBalanceConversionRateCycleCut);
            // Position in this list is the parameter number, from ?1 to ?36. Braced lists are
            // evaluated left to right, so with several bad fields the first in the list is the one
            // reported, after the balance and the rate checked above. A throw here happens before
            // the update runs, so the stored row is unchanged.
            const db::Params values{
                text(r.BasicControlAccountNumber),
                text(r.CardMemberAccountNumber),
                text(r.SignIndicator1),
                text(r.CardMemberDebits),
                sign2,
                creditos,
                text(r.SignIndicator3),
                keepIfZero(reais, balanceReais),
                sign4,
                keepIfZero(s.debitosReais, debitosReais),
                text(r.CardmemberEmbossedName),
                text(r.EmployeeID),
                text(r.SignIndicator5),
                keepIfZero(check.number(r.AccumulatedCardmemberDebits, 172, "débitos acumulados"),
                           text(r.AccumulatedCardmemberDebits)),
                text(r.SignIndicator6),
                text(r.AccumulatedCardmemberCredits),
                text(r.SignIndicator7),
                keepIfZero(check.number(r.CardmemberBalanceof30days, 220, "saldo de 30 dias"),
                           text(r.CardmemberBalanceof30days)),
                text(r.SignIndicator8),
                keepIfZero(check.number(r.CardmemberBalanceof60days, 237, "saldo de 60 dias"),
                           text(r.CardmemberBalanceof60days)),
                text(r.SignIndicator9),
                keepIfZero(check.number(r.CardmemberBalanceof90days, 254, "saldo de 90 dias"),
                           text(r.CardmemberBalanceof90days)),
                text(r.SignIndicator10),
                keepIfZero(check.number(r.CardmemberBalanceof120days, 271, "saldo de 120 dias"),
                           text(r.CardmemberBalanceof120days)),
                text(r.CardmemberStatusCode),
                text(r.Cancelcodes),
                text(r.CurrencyIndicator),
                rate,
                keepIfZero(check.number(r.AmountinReaisresultedfromDollarBalanceConversion, 730, "valor em reais"),
                           text(r.AmountinReaisresultedfromDollarBalanceConversion)),
                dolares > 0 ? QVariant(text(r.SignIndicator3)) : QVariant(),
                keepIfZero(dolares, balanceDolares),
                s.debitosDolares > 0 ? QVariant(text(r.SignIndicator12)) : QVariant(),
                keepIfZero(s.debitosDolares, debitosDolares),
                pagamentos,
                card,
                name};
            update.execute(values);
        }
        // Comes once per run, after the record at index n / 2 is written: the only one when n is
        // 1, the third when n is 5. Without records the stage is not reached.
        if (i == n / 2)
            context.reached("summary2-midway");
        context.at(i + 1);
    }
    // Lines count from 1, so 0 means that no record is being worked on.
    context.line = 0;
}

// Replaces rows instead of updating them: what is stored for the same account number, account name
// and currency is deleted, then the record is inserted. When a file repeats that combination, its
// last record is the one that stays.
void AtualizaLayout3(db::Database& conn, const LwFile& file, LwWriteContext& context)
{
    // The three values are compared with their padding, in the form text() gives them, which is
    // also the form the insert stores. Trimming on one side only would make the delete miss, and
    // rows would pile up.
    db::Statement remove = conn.prepare(QStringLiteral("DELETE FROM TB_Account_Transactions_Summary3 WHERE "
                                                       "BasicControlAccountNumber = ? AND BasicControlAccountName = ? "
                                                       "AND CurrencyIndicator = ?"));
    // 30 columns, matched by position with the list given to insertRow below. The record's Account
    // field has no column here.
    db::Statement insert = conn.prepare(
        "INSERT INTO TB_Account_Transactions_Summary3 (BasicControlAccountNumber, SignIndicator1,"
        " BasicControlAccountDebitAmount, BasicControlAccountDebitRecordCount, SignIndicator2,"
        " BasicControlAccountCreditAmount, BasicControlAccountCreditRecordCount,"
        " DecimalPlacePositionforBasicControlAccountDebitAmount, "
        "DecimalPlacePositionforBasicControlAccountCreditAmount,"
        " BasicControlAccountName, SignIndicator3, AccumulatedBasicControlAccountDebitsAmount,"
        " DecimalPlacePositionforAccumulatedBasicControlAccountDebits, SignIndicator4,"
        " AccumulatedBasicControlAccountCredits, DecimalPlacePositionforAccumulatedBasicControlAccountCredits,"
        " SignIndicator5, BasicControlAccountBalanceof30days, DecimalPlaceNumberforBasicControlAccountBalanceof30days,"
        " SignIndicator6, BasicControlAccountBalanceof60days, DecimalPlaceNumberforBasicControlAccountBalanceof60days,"
        " SignIndicator7, BasicControlAccountBalanceof90days, DecimalPlaceNumberforBasicControlAccountBalanceof90days,"
        " SignIndicator8, BasicControlAccountBalanceof120days,"
        " DecimalPlaceNumberforBasicControlAccountBalanceof120days, CardsInForce, CurrencyIndicator) VALUES (" +
        marks(30) + ")");
    const int n = int(file.layout3.size());
    context.section(n);
    for (int i = 0; i < n; ++i) {
        const LwLayout3Record& r = file.layout3[size_t(i)];
        context.line = r.line;
        // Must run before the insert, since afterwards it would delete the new row as well.
        remove.execute({text(r.BasicControlAccountNumber), text(r.BasicControlAccountName), text(r.CurrencyIndicator)});
        insertRow(insert, {text(r.BasicControlAccountNumber),
                           text(r.SignIndicator1),
                           text(r.BasicControlAccountDebitAmount),
                           text(r.BasicControlAccountDebitRecordCount),
                           text(r.SignIndicator2),
                           text(r.BasicControlAccountCreditAmount),
                           text(r.BasicControlAccountCreditRecordCount),
                           text(r.DecimalPlacePositionforBasicControlAccountDebitAmount),
                           text(r.DecimalPlacePositionforBasicControlAccountCreditAmount),
                           text(r.BasicControlAccountName),
                           text(r.SignIndicator3),
                           text(r.AccumulatedBasicControlAccountDebitsAmount),
                           text(r.DecimalPlacePositionforAccumulatedBasicControlAccountDebits),
                           text(r.SignIndicator4),
                           text(r.AccumulatedBasicControlAccountCredits),
                           text(r.DecimalPlacePositionforAccumulatedBasicControlAccountCredits),
                           text(r.SignIndicator5),
                           text(r.BasicControlAccountBalanceof30days),
                           text(r.DecimalPlaceNumberforBasicControlAccountBalanceof30days),
                           text(r.SignIndicator6),
                           text(r.BasicControlAccountBalanceof60days),
                           text(r.DecimalPlaceNumberforBasicControlAccountBalanceof60days),
                           text(r.SignIndicator7),
                           text(r.BasicControlAccountBalanceof90days),
                           text(r.DecimalPlaceNumberforBasicControlAccountBalanceof90days),
                           text(r.SignIndicator8),
                           text(r.BasicControlAccountBalanceof120days),
                           text(r.DecimalPlaceNumberforBasicControlAccountBalanceof120days),
                           text(r.CardsInForce),
                           text(r.CurrencyIndicator)});
        // By now the old row of this record is gone and the new one is in; records further on
        // still have their former rows.
        if (i == n / 2)
            context.reached("summary3-midway");
        context.at(i + 1);
    }
    context.line = 0;
}

// Appends the layout-3 records to the table of the same name in the database attached as `schema`,
// with details of the file and the import added to each row. Nothing is deleted or looked up
// first, so a second call for the same file adds its rows again.
void AtualizaLayout3Index(db::Database& conn, const QString& schema, const LwFile& file, const QDateTime& momento,
                          const QString& archiveName, LwWriteContext& context)
{
    // The schema name becomes part of the SQL text and cannot be bound as a parameter, hence the
    // quoting. The cast in the next query makes MAX compare numbers: as texts, "99" would rank
    // above "100".
    const QString table = db::quoteIdentifier(schema) + QStringLiteral(".TB_Account_Transactions_Summary3");
    // Codes follow the highest one stored: rows deleted since do not make codes repeat.
    const qint64 base =
        conn.scalar(QStringLiteral("SELECT COALESCE(MAX(CAST(\"Código\" AS INTEGER)), 0) FROM ") + table).toLongLong();
    // 36 columns: the 30 that AtualizaLayout3 writes plus the code, the file's date, the type
    // name, the archive name, the import day and the company number.
    db::Statement insert = conn.prepare(
        "INSERT INTO " + table +
        " (\"Código\", DataImportacaoArquivo, BasicControlAccountNumber, SignIndicator1,"
        " BasicControlAccountDebitAmount, BasicControlAccountDebitRecordCount, SignIndicator2,"
        " BasicControlAccountCreditAmount, BasicControlAccountCreditRecordCount,"
        " DecimalPlacePositionforBasicControlAccountDebitAmount, "
        "DecimalPlacePositionforBasicControlAccountCreditAmount,"
        " BasicControlAccountName, SignIndicator3, AccumulatedBasicControlAccountDebitsAmount,"
        " DecimalPlacePositionforAccumulatedBasicControlAccountDebits, SignIndicator4,"
        " AccumulatedBasicControlAccountCredits, DecimalPlacePositionforAccumulatedBasicControlAccountCredits,"
        " SignIndicator5, BasicControlAccountBalanceof30days, DecimalPlaceNumberforBasicControlAccountBalanceof30days,"
        " SignIndicator6, BasicControlAccountBalanceof60days, DecimalPlaceNumberforBasicControlAccountBalanceof60days,"
        " SignIndicator7, BasicControlAccountBalanceof90days, DecimalPlaceNumberforBasicControlAccountBalanceof90days,"
        " SignIndicator8, BasicControlAccountBalanceof120days,"
        " DecimalPlaceNumberforBasicControlAccountBalanceof120days, CardsInForce, FileTypeName, OriginalFileName,"
        " DataImportacao, CompanyNumber, CurrencyIndicator) VALUES (" +
        marks(36) + ")");
    // The two dates are stored in different forms: the file's as 2024-03-05, the import day below
    // as 05/03/2024. Whatever reads or sorts these columns has to treat them differently.
    const QString fileDate = file.dataArquivoDate.toString(QStringLiteral("yyyy-MM-dd"));
    // remove() changes the string it is called on, so it works on a copy and leaves the const file
    // as read. The result is empty when the file has no "4" line.
    const QString account = QString(file.contaRequisitante).remove(QLatin1Char('\''));
    const QString typeName = TipoArquivoLWNome(file.tipoArquivo);
    const QString day = momento.date().toString(QStringLiteral("dd/MM/yyyy"));
    const QString company = QString(file.numeroCia).remove(QLatin1Char('\''));
    const int n = int(file.layout3.size());
    context.section(n);
    for (int i = 0; i < n; ++i) {
        const LwLayout3Record& r = file.layout3[size_t(i)];
        context.line = r.line;
        // With a highest stored code of 120, three records get 121, 122 and 123; an empty table
        // starts at 1. The highest code is read once, before the loop, so no other writer may add
        // rows meanwhile. Unlike in AtualizaLayout3, the account number is stored trimmed, and
        // BasicControlAccountName receives the requesting account of the file, the same in each
        // row, not the record's own name.
        insertRow(insert, {QString::number(base + i + 1),
                           fileDate,
                           text(r.BasicControlAccountNumber).trimmed(),
                           text(r.SignIndicator1),
                           text(r.BasicControlAccountDebitAmount),
                           text(r.BasicControlAccountDebitRecordCount),
                           text(r.SignIndicator2),
                           text(r.BasicControlAccountCreditAmount),
                           text(r.BasicControlAccountCreditRecordCount),
                           text(r.DecimalPlacePositionforBasicControlAccountDebitAmount),
                           text(r.DecimalPlacePositionforBasicControlAccountCreditAmount),
                           account,
                           text(r.SignIndicator3),
                           text(r.AccumulatedBasicControlAccountDebitsAmount),
                           text(r.DecimalPlacePositionforAccumulatedBasicControlAccountDebits),
                           text(r.SignIndicator4),
                           text(r.AccumulatedBasicControlAccountCredits),
                           text(r.DecimalPlacePositionforAccumulatedBasicControlAccountCredits),
                           text(r.SignIndicator5),
                           text(r.BasicControlAccountBalanceof30days),
                           text(r.DecimalPlaceNumberforBasicControlAccountBalanceof30days),
                           text(r.SignIndicator6),
                           text(r.BasicControlAccountBalanceof60days),
                           text(r.DecimalPlaceNumberforBasicControlAccountBalanceof60days),
                           text(r.SignIndicator7),
                           text(r.BasicControlAccountBalanceof90days),
                           text(r.DecimalPlaceNumberforBasicControlAccountBalanceof90days),
                           text(r.SignIndicator8),
                           text(r.BasicControlAccountBalanceof120days),
                           text(r.DecimalPlaceNumberforBasicControlAccountBalanceof120days),
                           text(r.CardsInForce),
                           typeName,
                           archiveName,
                           day,
                           company,
                           text(r.CurrencyIndicator)});
        // Has its own stage name, so a stop here can be told apart from the one in
        // AtualizaLayout3, which walks the same records.
        if (i == n / 2)
            context.reached("summary3-index-midway");
        context.at(i + 1);
    }
    context.line = 0;
}

// Appends the overall summaries without removing or matching earlier rows. The reader keeps
// layout-4 records only when a due date was found, so without one the loop has nothing to do and
// the table stays as it is.
void AtualizaLayout4(db::Database& conn, const LwFile& file, LwWriteContext& context)
{
    // The 35 columns follow the order of the fields in LwLayout4Record, and so does the value list
    // below, which makes the three easy to compare when one changes.
    db::Statement insert = conn.prepare(
        "INSERT INTO TB_Overall_File_Summary4 (SignIndicator1, TotalDebitAmount, TotalDebitRecordCount,"
        " SignIndicator2, TotalCreditAmount, TotalCreditRecordCount, DecimalPlacePositionforTotalDebitAmount,"
        " DecimalPlacePositionforTotalCreditAmount, RunDate, SignIndicator3, TotalPaymentAmount,"
        " TotalPaymentRecordCount, DecimalPlaceNumberofTotalPaymentAmount, RequestingControlAccountNumber, RCAName,"
        " SignIndicator4, AccumulatedRequestingControlAccountDebitsAmount,"
        " DecimalPlaceNumberAccumulatedRequestingControlAccountDebitsCount, SignIndicator5,"
        " AccumulatedRequestingControlAccountCredits, DecimalPlaceNumberAccumulatedRequestingControlAccountCredits,"
        " SignIndicator6, RequestingControlAccountBalanceof30days,"
        " DecimalPlaceNumberforRequestingControlAccountBalanceof30days, SignIndicator7,"
        " RequestingControlAccountBalanceof60days, DecimalPlaceNumberforRequestingControlAccountBalanceof60days,"
        " SignIndicator8, RequestingControlAccountBalanceof90days,"
        " DecimalPlaceNumberforRequestingControlAccountBalanceof90days, SignIndicator9,"
        " RequestingControlAccountBalanceof120days, DecimalPlaceNumberforRequestingControlAccountBalanceof120days,"
        " CardsinForce, CurrencyIndicator) VALUES (" +
        marks(35) + ")");
    const int n = int(file.layout4.size());
    // Called with 0 as well, so the context learns of the section even when no record was kept.
    context.section(n);
    for (int i = 0; i < n; ++i) {
        const LwLayout4Record& r = file.layout4[size_t(i)];
        context.line = r.line;
        // All fields go in as text with their padding and without number checks; a blank amount is
        // stored as blanks.
        insertRow(insert, {text(r.SignIndicator1),
                           text(r.TotalDebitAmount),
                           text(r.TotalDebitRecordCount),
                           text(r.SignIndicator2),
                           text(r.TotalCreditAmount),
                           text(r.TotalCreditRecordCount),
                           text(r.DecimalPlacePositionforTotalDebitAmount),
                           text(r.DecimalPlacePositionforTotalCreditAmount),
                           text(r.RunDate),
                           text(r.SignIndicator3),
                           text(r.TotalPaymentAmount),
                           text(r.TotalPaymentRecordCount),
                           text(r.DecimalPlaceNumberofTotalPaymentAmount),
                           text(r.RequestingControlAccountNumber),
                           text(r.RCAName),
                           text(r.SignIndicator4),
                           text(r.AccumulatedRequestingControlAccountDebitsAmount),
                           text(r.DecimalPlaceNumberAccumulatedRequestingControlAccountDebitsCount),
                           text(r.SignIndicator5),
                           text(r.AccumulatedRequestingControlAccountCredits),
                           text(r.DecimalPlaceNumberAccumulatedRequestingControlAccountCredits),
                           text(r.SignIndicator6),
                           text(r.RequestingControlAccountBalanceof30days),
                           text(r.DecimalPlaceNumberforRequestingControlAccountBalanceof30days),
                           text(r.SignIndicator7),
                           text(r.RequestingControlAccountBalanceof60days),
                           text(r.DecimalPlaceNumberforRequestingControlAccountBalanceof60days),
                           text(r.SignIndicator8),
                           text(r.RequestingControlAccountBalanceof90days),
                           text(r.DecimalPlaceNumberforRequestingControlAccountBalanceof90days),
                           text(r.SignIndicator9),
                           text(r.RequestingControlAccountBalanceof120days),
                           text(r.DecimalPlaceNumberforRequestingControlAccountBalanceof120days),
                           text(r.CardsinForce),
                           text(r.CurrencyIndicator)});
        // Progress only: this table has no halfway stage.
        context.at(i + 1);
    }
    context.line = 0;
}

} // namespace qor::import
