/*
 * Turns the streamed rows of a report's query into inserts into that report's tables. Each walk
 * looks its columns up once, points one Fields reader at the current row and binds an Insert in
 * the exact order of the table's column list. The caller must already have stepped the rows to the
 * first one, since the loops handle a row before they ask for the next. The holder and expense
 * walks write at most one line per row; the statement and summary walks also add up amounts over a
 * run of equal keys, and write the run from its last row once the key changes or the rows end.
 */
#include "reports/BuildTables.h"

#include "core/Databases.h"
#include "reports/Amounts.h"

namespace qor::reports::build {

namespace {

// "####-######-#####" for a card number of fifteen digits; anything else as it is.
QString maskedCard(const QString& card)
{
    // Fifteen digits are cut 4-6-5: 123456789012345 becomes 1234-567890-12345. A text that already
    // has dashes or blanks is longer or fails the digit test, so it passes through unchanged.
    if (card.size() != 15)
        return card;
    for (const QChar ch : card)
        if (!ch.isDigit())
            return card;
    return card.left(4) + '-' + card.mid(4, 6) + '-' + card.mid(10);
}

// The heading stored beside a group's value. None gives a null QString, so an unused level still
// has something to bind and the parameter count holds.
QString groupName(GroupField f)
{
    switch (f) {
    case GroupField::Companhia:
        return QStringLiteral("Companhia");
    case GroupField::CentroCusto:
        return QStringLiteral("Centro de Custo");
    case GroupField::NomeCartao:
        return QStringLiteral("Nome/Cartão");
    case GroupField::Industria:
        return QStringLiteral("Indústria");
    case GroupField::None:
        break;
    }
    return {};
}

// The transaction fields every run-building report reads.
struct TransactionCols {
    Col currency, sign, amount;
    explicit TransactionCols(const Rows& r)
        : currency(r.col("TRA_CodMoeda")), sign(r.col("TRA_SinalTransa")), amount(r.col("TRA_ValTransa"))
    {
    }
};

// The sums of a run by currency (0 reais, 1 dollars) and sign.
struct Sums {
    // Minus is the credit side and Plus the debit side. The walks reset the whole struct when a
    // run ends, so it holds the current run's rows and nothing older.
    core::Amount creditR, debitR, creditUSD, debitUSD;

    void add(const Fields& f, const TransactionCols& t)
    {
        // An empty currency leaves the row out of the sums, and the test has to come first because
        // number() throws on Null.
        if (f.empty(t.currency))
            return;
        const qint64 currency = f.number(t.currency);
        const core::Sign s = signOf(f.at(t.sign), false);
        // Other currencies and a zero sign are left out before the amount is read, so a Null
        // amount on such a row does not throw here.
        if ((currency != 0 && currency != 1) || s == core::Sign::Zero)
            return;
        const bool credit = s == core::Sign::Minus;
        // Currency 0 with a minus sign goes to creditR, currency 1 with a plus sign to debitUSD.
        // The amount keeps its sign when it is added.
        core::Amount& target = currency == 0 ? (credit ? creditR : debitR) : (credit ? creditUSD : debitUSD);
        target += core::Amount::fromSigned(s, f.number(t.amount));
    }
};

// The five balances: sign and amount columns.
struct BalanceCols {
    // Parallel arrays: sign[i] and amount[i] describe the same balance. The enum below indexes
    // them, so the initializers, the enum and kBalancePairs must keep one order.
    Col sign[5], amount[5];
    explicit BalanceCols(const Rows& r)
        : sign{r.col("EMP_SinalSaldoConvR"), r.col("EMP_SinalSaldoAntR"), r.col("EMP_SinalSaldoPagarR"),
               r.col("EMP_SinalSaldoAntUSD"), r.col("EMP_SinalSaldoPagarUSD")},
          amount{r.col("EMP_SaldoUSDConvR"), r.col("EMP_SaldoAntR"), r.col("EMP_SaldoPagarR"), r.col("EMP_SaldoAntUSD"),
                 r.col("EMP_SaldoPagarUSD")}
    {
    }
    enum { ConvR, AntR, PagarR, AntUSD, PagarUSD };
    // Throws when the sign or the amount is Null; a balance is never taken as zero for want of a
    // value.
    core::Amount value(const Fields& f, int which) const { return f.signedCents(sign[which], amount[which]); }
};

} // namespace

// The names must match those given to the Insert objects in the walks below. A kind outside the
// cases gives an empty list.
QStringList tablesOf(ReportKind kind)
{
    switch (kind) {
    case ReportKind::Portadores:
        return {"PortadoresCartao"};
    case ReportKind::Extrato:
        return {"ExtratoConta", "ExtratoContaDetail"};
    case ReportKind::Sumario:
        return {"SumarioGastos"};
    case ReportKind::Despesas:
        return {"DespesasDetalhadas"};
    }
    return {};
}

// ---- Card holders ----

const QStringList kPortadoresColumns = {"Status",
                                        "CMR_DtRenovacao",
                                        "CMR_NumComp",
                                        "CMR_NumCartaoPrinc",
                                        "CMR_CentroDeCusto",
                                        "CMR_NumCartaoGasto",
                                        "CMR_NomePortador",
                                        "CMR_RegFunc",
                                        "CMR_DtCancelamento"};

// Writes one line per row and returns how many. No key is compared, so duplicate rows give
// duplicate lines.
int walkPortadores(Rows& rows, db::Database& out)
{
    const Col status = rows.col("Status"), renewal = rows.col("CMR_DtRenovacao"), company = rows.col("CMR_NumComp"),
              principal = rows.col("CMR_NumCartaoPrinc"), centre = rows.col("CMR_CentroDeCusto"),
              card = rows.col("CMR_NumCartaoGasto"), holder = rows.col("CMR_NomePortador"),
              employee = rows.col("CMR_RegFunc"), cancelled = rows.col("CMR_DtCancelamento"),
              flag = rows.col("CMR_Cancel");
    Fields f;
    Insert ins(out, "PortadoresCartao", kPortadoresColumns);
    // Empty gives Null rather than 0; a text of digits is stored as a number, and any other text
    // throws a mismatch.
    auto number = [&f](Col c) { return f.empty(c) ? QVariant() : QVariant(f.number(c)); };
    int n = 0;
    // Before the first successful next() the row is all Nulls, so entering with an empty query
    // would still write one line.
    do {
        f.on(rows.row());
        // A nonzero flag wins over the stored Status. A text that is not a number converts to 0
        // and so counts as not cancelled.
        const bool cancel = !f.empty(flag) && f.value(flag).toLongLong() != 0;
        // Bound in the order of kPortadoresColumns; moving a value here means moving its column
        // too. Empty texts and days go in as Null, and the card is masked after its apostrophes
        // have become blanks.
        ins << (cancel ? QStringLiteral("Cancelado") : nullIfEmpty(f.text(status))) << f.day(renewal) << number(company)
            << number(principal) << nullIfEmpty(f.text(centre)) << nullIfEmpty(maskedCard(f.text(card)))
            << nullIfEmpty(f.text(holder)) << nullIfEmpty(f.text(employee)) << f.day(cancelled);
        ins.run();
        ++n;
    } while (rows.next());
    return n;
}

// ---- Account statement ----

const QStringList kRateColumns = {"TAX_DavoniaExtratoCorrente",  "TAX_DavoniaExtratoProximo",
                                  "TAX_EncargosExtratoCorrente", "TAX_EncargosExtratoProximo",
                                  "TAX_EncargosAtrasoMedia",     "TAX_EncargosAtrasoRemenuracao"};

// Sign, then amount, for each balance in the order of BalanceCols. The statement walk binds the
// pairs in a loop over 0 to 4, so a swap here would put values under the wrong column names
// without an error.
const QStringList kBalancePairs = {"EMP_SinalSaldoConvR",  "EMP_SaldoUSDConvR",    "EMP_SinalSaldoAntR",
                                   "EMP_SaldoAntR",        "EMP_SinalSaldoPagarR", "EMP_SaldoPagarR",
                                   "EMP_SinalSaldoAntUSD", "EMP_SaldoAntUSD",      "EMP_SinalSaldoPagarUSD",
                                   "EMP_SaldoPagarUSD"};

// One line per run. The list sets the parameter numbers, so it must have as many names, in the
// same order, as writeRun binds values.
const QStringList kExtratoContaColumns =
    QStringList{"CMR_NumCartaoGasto", "CMR_NumCartaoPrinc", "CMR_CentroDeCusto", "TRA_CodMoeda",   "CMR_NomePortador",
                "TRA_SinalTransa",    "TRA_ValTransa",      "TRA_IndGasto",      "TRA_DescTransa", "EMP_TxConvUSDpR"} +
    kBalancePairs + QStringList{"TRA_DtTransa", "EMP_DtVenc",     "EMP_NumComp",      "EMP_NomeComp", "CreditosR",
                                "DebitosUSD",   "DebitoPeriodoR", "DebitoPeriodoUSD", "TotalPagar",   "USDConvertido"};

// One line per query row. The rate columns stand last because the walk binds their texts in a
// closing loop, in the order rateTexts gives them.
const QStringList kExtratoDetailColumns =
    QStringList{"CMR_NumCartaoGasto", "CMR_NumCartaoPrinc", "CMR_CentroDeCusto", "TRA_CodMoeda",   "CMR_NomePortador",
                "TRA_SinalTransa",    "TRA_ValTransa",      "TRA_IndGasto",      "TRA_DescTransa", "EMP_TxConvUSDpR"} +
    kBalancePairs + QStringList{"TRA_DtTransa", "EMP_DtVenc", "EMP_NomeComp"} + kRateColumns;

// The six rate texts of the statement's rate row ("0" each without one).
QStringList rateTexts(db::Database& statement)
{
    // Without a rate row the report is still built, with "0" for each rate. With one, each column
    // must hold a whole number: Null, or a text such as "1,5", throws and names the column.
    db::RecordSet rs = statement.query("SELECT * FROM TAX_Juros");
    QStringList out;
    for (const QString& c : kRateColumns) {
        if (rs.count() == 0) {
            out << QStringLiteral("0");
            continue;
        }
        const QVariant v = rs.value(c);
        if (isNull(v))
            invalidNull(c);
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            mismatch(c, v);
        out << RateText(n);
    }
    return out;
}

// Reads the whole table once, so the statement walk looks names up in memory instead of querying
// per row. If a code occurs twice the later row read wins, and a Null name becomes an empty text.
QHash<qint64, QString> industryNames()
{
    db::Database index = core::openIndex(db::Mode::ReadOnly);
    QHash<qint64, QString> names;
    db::Statement s = index.prepare("SELECT Codigo, Descricao FROM TOV_Industria");
    while (s.step())
        names.insert(s.column(0).toLongLong(), s.column(1).toString());
    return names;
}

// Returns the number of runs, not of detail lines. Rows with the same holder and card must stand
// next to each other: a pair that comes back after another one starts a second run.
int walkExtrato(Rows& rows, db::Database& out, const QStringList& rates, const QHash<qint64, QString>& industries)
{
    const Col card = rows.col("CMR_NumCartaoGasto"), principal = rows.col("CMR_NumCartaoPrinc"),
              centre = rows.col("CMR_CentroDeCusto"), holder = rows.col("CMR_NomePortador"),
              industryCode = rows.col("TRA_IndGasto"), description = rows.col("TRA_DescTransa"),
              rate = rows.col("EMP_TxConvUSDpR"), date = rows.col("TRA_DtTransa"), due = rows.col("EMP_DtVenc"),
              company = rows.col("EMP_NumComp"), companyName = rows.col("EMP_NomeComp");
    const TransactionCols t(rows);
    const BalanceCols b(rows);
    Fields f;
    Insert conta(out, "ExtratoConta", kExtratoContaColumns);
    Insert detail(out, "ExtratoContaDetail", kExtratoDetailColumns);
    auto balanceText = [&](int which) { return b.value(f, which).text(); };
    // The due day is read first because it is required and also stands in for a missing
    // transaction day. An empty due day throws.
    auto dates = [&](QVariant* transaction, QVariant* dueDay) {
        *dueDay = f.day(due);
        if (dueDay->isNull())
            invalidNull(QStringLiteral("EMP_DtVenc"));
        *transaction = f.day(date);
        if (transaction->isNull())
            *transaction = *dueDay;
    };
    const QString plus = QStringLiteral("+"), zero = QStringLiteral("0");

    // Totals of the open run, shared with writeRun through its capture.
    Sums sums;
    int runs = 0;
    // Writes the run whose last row `f` is on.
    auto writeRun = [&] {
        // The balances are read from the run's last row and are not added up, unlike the
        // transactions in sums.
        const core::Amount convR = b.value(f, BalanceCols::ConvR);
        const core::Amount pagarR = b.value(f, BalanceCols::PagarR);
        QVariant transactionDay, dueDay;
        dates(&transactionDay, &dueDay);
        // Fallbacks for a row without a transaction: currency, amount and industry 0, sign "+",
        // description "0". The holder has no fallback, so Null throws.
        conta << f.value(card) << f.value(principal) << f.raw(centre) << f.orValue(t.currency, 0) << f.need(holder)
              << (f.empty(t.sign) ? plus : f.text(t.sign)) << f.orValue(t.amount, 0) << f.orValue(industryCode, 0)
              << (f.empty(description) ? zero : f.text(description))
              << (isEmpty(f.value(rate)) ? QString() : Grouped(f.number(rate)));
        // Each sign is followed by its balance, which matches kBalancePairs.
        for (int i = 0; i < 5; ++i)
            conta << f.need(b.sign[i]) << balanceText(i);
        conta << transactionDay << dueDay << f.value(company) << f.text(companyName) << sums.creditR.text()
              << sums.creditUSD.text() << sums.debitR.text() << sums.debitUSD.text() << (pagarR + convR).text()
              << convR.text();
        conta.run();
        ++runs;
    };

    // What every detail row binds the same: the industries' and the rates' texts.
    const QByteArray zeroUtf8 = zero.toUtf8();
    // Built once per walk, with apostrophes blanked and an empty name turned into "0". The inserts
    // bind views of these bytes, so neither the hash nor the rate texts below may change while
    // rows are being written.
    QHash<qint64, QByteArray> industryTexts;
    for (auto it = industries.begin(); it != industries.end(); ++it)
        industryTexts.insert(it.key(), it.value().isEmpty() ? zeroUtf8 : core::SqlTexto(it.value()).toUtf8());
    std::vector<QByteArray> rateTexts;
    for (const QString& r : rates)
        rateTexts.push_back(r.toUtf8());

    bool first = true;
    do {
        // On the first row previous() is still an unfilled row of Nulls; comparing with it would
        // close a run that never existed.
        if (!first) {
            // A run ends when the holder or the card changes (names compared exactly).
            const Row& prev = rows.previous();
            const Row& row = rows.row();
            if (!same(prev[size_t(holder.i)], row[size_t(holder.i)]) ||
                !same(prev[size_t(card.i)], row[size_t(card.i)])) {
                // The reader steps back to the finished run's last row, and the sums are cleared
                // after the write. For rows A, A, B the third row writes A from the second, and B
                // is written after the loop.
                f.on(prev);
                writeRun();
                sums = {};
            }
        }
        first = false;
        f.on(rows.row());
        // A Null holder stops the build here, before the row counts towards any sum.
        f.check(holder);
        sums.add(f, t);
        // An empty code is looked up as 0. A code without a name, 0 included, is written as "0".
        const qint64 key = f.empty(industryCode) ? 0 : f.number(industryCode);
        const auto industry = industryTexts.constFind(key);
        const bool noSign = f.empty(t.sign);
        // The stored days as they are, when both are valid; else as the reads make them.
        std::string_view dueIso, dayIso;
        // Both days must pass, or both go through dates(), which applies the required due day and
        // the fallback. The views point into the current row's bytes, so they must be bound and
        // run before rows.next() can overwrite them.
        const bool isoDays = f.isoDay(due, &dueIso) && f.isoDay(date, &dayIso);
        QVariant transactionDay, dueDay;
        if (!isoDays)
            dates(&transactionDay, &dueDay);
        detail.stored(f.at(card)).stored(f.at(principal)).text(f.at(centre), true);
        if (f.empty(t.currency))
            detail << QVariant(0);
        else
            detail.stored(f.at(t.currency));
        detail.text(f.at(holder));
        // Without a sign the line gets "+" and "0" and the stored amount is not read, so it may be
        // Null. With a sign the amount is required.
        if (noSign)
            detail << plus << zero;
        else
            detail.text(f.at(t.sign), true).amount(f.signedRaw(t.sign, t.amount));
        detail.utf8(industry == industryTexts.cend() ? zeroUtf8 : *industry);
        if (f.empty(description))
            detail << zero;
        else
            detail.text(f.at(description));
        // The rate goes in as stored here, while the run's line gets the grouped form.
        detail.text(f.at(rate), true);
        // Sign as text, amount as the stored value: no formatting here, and a Null amount does not
        // throw at this point.
        for (int i = 0; i < 5; ++i)
            detail.text(f.at(b.sign[i])).stored(f.at(b.amount[i]));
        if (isoDays)
            detail.utf8(dayIso).utf8(dueIso);
        else
            detail << transactionDay << dueDay;
        detail.text(f.at(companyName));
        for (const QByteArray& r : rateTexts)
            detail.utf8(r);
        detail.run();
    } while (rows.next());
    // No key change follows the last run, so it is written here. A next() that returns false
    // leaves the buffers alone, and row() is still the last row.
    f.on(rows.row());
    writeRun();
    return runs;
}

// ---- Spending summary ----

const QStringList kSumarioColumns = {"EMP_DtVenc",
                                     "EMP_NumComp",
                                     "EMP_NomeComp",
                                     "CMR_CentroDeCusto",
                                     "CMR_NumCartaoGasto",
                                     "CMR_NomePortador",
                                     "TRA_CodMoeda",
                                     "TRA_IndGasto",
                                     "EMP_SaldoUSDConvR",
                                     "EMP_SaldoAntR",
                                     "EMP_SaldoPagarR",
                                     "EMP_SaldoAntUSD",
                                     "EMP_SaldoPagarUSD",
                                     "CreditosR",
                                     "CreditosUSD",
                                     "DebitosR",
                                     "DebitosUSD",
                                     "1",
                                     "2",
                                     "3",
                                     "NomeGrupo1",
                                     "NomeGrupo2",
                                     "NomeGrupo3"};

// Writes one line per run of equal cards and returns the number of runs. Only the card ends a run;
// company, centre, holder and currency are taken from the run's last row.
int walkSumario(Rows& rows, db::Database& out, const BuildChoices& c)
{
    const Col due = rows.col("EMP_DtVenc"), company = rows.col("EMP_NumComp"), companyName = rows.col("EMP_NomeComp"),
              centre = rows.col("CMR_CentroDeCusto"), card = rows.col("CMR_NumCartaoGasto"),
              holder = rows.col("CMR_NomePortador"), industry = rows.col("TRA_IndGasto");
    const TransactionCols t(rows);
    const BalanceCols b(rows);
    Fields f;
    Insert ins(out, "SumarioGastos", kSumarioColumns);
    // Returns the address of one of the Col locals above, valid while this walk runs, or nullptr
    // for an unused level.
    auto groupCol = [&](GroupField g) -> const Col* {
        switch (g) {
        case GroupField::Companhia:
            return &company;
        case GroupField::CentroCusto:
            return &centre;
        case GroupField::NomeCartao:
            return &card;
        case GroupField::Industria:
            return &industry;
        case GroupField::None:
            break;
        }
        return nullptr;
    };
    const Col* groups[3] = {groupCol(c.levels[0]), groupCol(c.levels[1]), groupCol(c.levels[2])};
    const QString names[3] = {groupName(c.levels[0]), groupName(c.levels[1]), groupName(c.levels[2])};

    Sums sums;
    core::Amount antR, pagarR, antUSD, pagarUSD;
    int runs = 0;
    // Adds the balances of the row the reader is on, so f must be set to the right row before the
    // call.
    auto takeBalances = [&] {
        antR += b.value(f, BalanceCols::AntR);
        pagarR += b.value(f, BalanceCols::PagarR);
        antUSD += b.value(f, BalanceCols::AntUSD);
        pagarUSD += b.value(f, BalanceCols::PagarUSD);
    };
    auto writeRun = [&](bool last) {
        // The converted balance comes from the run's last row, whichever run it is.
        const core::Amount conv = b.value(f, BalanceCols::ConvR);
        if (last) {
            // The last run's balances come from its last row.
            antR = b.value(f, BalanceCols::AntR);
            pagarR = b.value(f, BalanceCols::PagarR);
            antUSD = b.value(f, BalanceCols::AntUSD);
            pagarUSD = b.value(f, BalanceCols::PagarUSD);
        }
        QString dueText;
        if (!f.empty(due)) {
            try {
                // day() gives yyyy-MM-dd, turned round here: 2024-03-05 becomes 05/03/2024. An
                // empty due date stays an empty text.
                const QString d = f.day(due).toString();
                dueText = d.mid(8, 2) + '/' + d.mid(5, 2) + '/' + d.left(4);
            } catch (const Failure&) {
                dueText = f.text(due); // no date: the text as it is
            }
        }
        ins << dueText << f.value(company) << f.text(companyName) << f.raw(centre) << f.value(card) << f.text(holder)
            << f.orValue(t.currency, 0) << f.orValue(industry, 0) << conv.plain() << antR.plain() << pagarR.plain()
            << antUSD.plain() << pagarUSD.plain() << sums.creditR.plain() << sums.creditUSD.plain()
            << sums.debitR.plain() << sums.debitUSD.plain();
        // The three values come first and then the three names, as in kSumarioColumns. A chosen
        // level whose column is Null throws; an unused one binds an empty QString.
        for (const Col* g : groups)
            ins << (g ? f.need(*g) : QString());
        for (const QString& n : names)
            ins << n;
        ins.run();
        ++runs;
    };

    // A copy, not a reference, because the row's buffer is filled again two steps later.
    Value balanceCard;
    bool haveBalanceCard = false, first = true;
    // Balances repeat on each row of a card, so they are taken once, when the card first appears.
    // Adding them per row would turn a balance of 100 over three rows into 300.
    do {
        const Value& current = rows.row()[size_t(card.i)];
        f.on(rows.row());
        if (!first && !same(current, rows.previous()[size_t(card.i)])) {
            // The order matters: write from the previous row, return to the current one, clear the
            // totals, then take the new card's balances. Taking them before the return would read
            // the old card's.
            f.on(rows.previous());
            writeRun(false);
            f.on(rows.row());
            sums = {};
            antR = pagarR = antUSD = pagarUSD = core::Amount();
            takeBalances();
            balanceCard = current;
            haveBalanceCard = true;
        } else if (!haveBalanceCard || !same(current, balanceCard)) {
            takeBalances();
            balanceCard = current;
            haveBalanceCard = true;
        }
        first = false;
        sums.add(f, t);
    } while (rows.next());
    f.on(rows.row());
    writeRun(true);
    return runs;
}

// ---- Detailed expenses ----

const QStringList kDespesasColumns = {"EMP_NumComp",
                                      "EMP_NomeComp",
                                      "CMR_CentroDeCusto",
                                      "CMR_NumCartaoGasto",
                                      "CMR_NomePortador",
                                      "TRA_CodMoeda",
                                      "TRA_IndGasto",
                                      "CMR_RegFunc",
                                      "TRA_DtTransa",
                                      "TRA_SinalTransa",
                                      "TRA_ValTransa",
                                      "TRA_DescTransa",
                                      "1",
                                      "2",
                                      "3",
                                      "NomeGrupo1",
                                      "NomeGrupo2",
                                      "NomeGrupo3",
                                      "TRA_ValTransa_Real",
                                      "TRA_ValTransa_Dolar",
                                      "CMR_NomeCC",
                                      "EMP_TxConvUSDpR"};

// Writes one line per transaction and returns how many, which is 0 when no row has a sign.
int walkDespesas(Rows& rows, db::Database& out, const BuildChoices& c)
{
    const Col company = rows.col("EMP_NumComp"), companyName = rows.col("EMP_NomeComp"),
              centre = rows.col("CMR_CentroDeCusto"), centreName = rows.col("CCO_DescricaoCCO"),
              card = rows.col("CMR_NumCartaoGasto"), holder = rows.col("CMR_NomePortador"),
              employee = rows.col("CMR_RegFunc"), industry = rows.col("TRA_IndGasto"), date = rows.col("TRA_DtTransa"),
              description = rows.col("TRA_DescTransa"), rate = rows.col("EMP_TxConvUSDpR");
    const TransactionCols t(rows);
    Fields f;
    Insert ins(out, "DespesasDetalhadas", kDespesasColumns);
    // Company and centre join code and name, as in "12 - Vendas"; card and industry stand alone.
    // The parts are read as stored, and apostrophes are blanked once on the joined text when it is
    // bound.
    auto groupValue = [&](GroupField g) {
        switch (g) {
        case GroupField::Companhia:
            return f.raw(company) + " - " + f.raw(companyName);
        case GroupField::CentroCusto:
            return f.raw(centre) + " - " + f.raw(centreName);
        case GroupField::NomeCartao:
            return f.raw(card);
        case GroupField::Industria:
            return f.raw(industry);
        case GroupField::None:
            break;
        }
        return QString();
    };
    const QString names[3] = {groupName(c.levels[0]), groupName(c.levels[1]), groupName(c.levels[2])};
    // Converted once for the whole walk and kept here because the insert binds the bytes by view.
    const QByteArray nameTexts[3] = {names[0].toUtf8(), names[1].toUtf8(), names[2].toUtf8()};
    const std::string_view zero = "0,00";
    // Kept outside the loop to reuse its room. It is bound twice per line by view, so it may
    // change only after run().
    std::string amount;
    int n = 0;
    // The continue for a row without a sign still evaluates rows.next(), so skipping moves on to
    // the next row.
    do {
        f.on(rows.row());
        // A card member without transactions has no line of its own.
        if (f.empty(t.sign))
            continue;
        // The call below appends, so the last line's text has to go first.
        amount.clear();
        core::AppendPlainUnits(amount, f.signedRaw(t.sign, t.amount).cents(), 2, ",");
        // Currency 0 alone counts as reais; an empty currency or any other number takes the other
        // branch in the amount and rate columns.
        const bool reais = !f.empty(t.currency) && f.number(t.currency) == 0;
        ins.stored(f.at(company)).text(f.at(companyName)).text(f.at(centre), true).stored(f.at(card));
        ins.text(f.at(holder)).stored(f.at(t.currency)).stored(f.at(industry)).text(f.at(employee));
        // The stored day is bound straight from the row's bytes when it is valid; otherwise day()
        // converts it, gives Null for empty, or throws.
        if (std::string_view iso; f.isoDay(date, &iso))
            ins.utf8(iso);
        else
            ins << f.day(date);
        ins.text(f.at(t.sign)).utf8(amount).text(f.at(description));
        for (int k = 0; k < 3; ++k) {
            // An unused level binds an empty text and not Null, and saves building a value.
            if (c.levels[k] == GroupField::None)
                ins.utf8(std::string_view(""));
            else
                ins << core::SqlTexto(groupValue(c.levels[k]));
        }
        for (const QByteArray& name : nameTexts)
            ins.utf8(name);
        // The amount fills one of the two columns and "0,00" the other: 1234 cents with currency 0
        // gives "12,34" and "0,00", with currency 1 the reverse.
        ins.utf8(reais ? std::string_view(amount) : zero).utf8(reais ? zero : std::string_view(amount));
        ins.text(f.at(centreName));
        // A line in reais has no use for the rate, so it may be Null there. Otherwise it is
        // required and read in thousandths: 5123 gives "5,123".
        if (reais)
            ins.utf8(std::string_view(""));
        else
            ins.thousandths(f.number(rate));
        ins.run();
        ++n;
    } while (rows.next());
    return n;
}

} // namespace qor::reports::build
