/*
 * Writes the ticked reports as delimited text files, one per report, with separator, decimal mark
 * and extension set by the variant. SaveData() chooses database, query and target for each ticked
 * report and stops at the first error; WriteDelimitedFile() reads the first row and opens the
 * file; writeRows() then drives one of four layout classes through header(), row() and finish().
 * The layouts build their lines with Line, from small appender functions that write into one
 * reused buffer. The files share a batch that names them at the end.
 */
#include "export/DelimitedExport.h"

#include "core/Databases.h"
#include "core/Globals.h"
#include "export/AssistantValues.h"
#include "export/ReportRows.h"
#include "export/TextExportFile.h"
#include "platform/paths/Paths.h"

#include <QStringList>

namespace qor::exporting {

namespace {

// A line of values joined by a separator, built as UTF-8 bytes; a value holding the separator is
// quoted.
class Line {
public:
    // Clears the buffer it is given, so a finished line must be written out before another Line
    // starts on the same text.
    Line(std::string& text, char separator, std::string_view joint) : text_(text), separator_(separator), joint_(joint)
    {
        text_.clear();
    }
    // The next value, appended by `append(text)`.
    template <class Append> Line& put(Append&& append)
    {
        // any_, and not an empty text, decides whether a joint is due: an empty first value
        // followed by "a" gives ";a", and the fields keep their places.
        return after(any_ ? joint_ : std::string_view(), std::forward<Append>(append));
    }
    // The next value after `joint` instead of the line's own.
    template <class Append> Line& after(std::string_view joint, Append&& append)
    {
        text_.append(joint);
        any_ = true;
        // Taken after the joint, so that quoting covers the value alone. Were the joint included,
        // its separator would make every later value look in need of quotes.
        const size_t from = text_.size();
        append(text_);
        QuoteFieldFrom(text_, from, separator_);
        return *this;
    }
    Line& operator<<(std::string_view value)
    {
        return put([value](std::string& o) { o.append(value); });
    }

private:
    std::string& text_;
    char separator_;
    std::string_view joint_;
    bool any_ = false;
};

QString joined(const QStringList& captions, QChar separator)
{
    return captions.join(separator);
}

// Columns of the query, found once by name.
struct Columns {
    // Positions follow the order of `names`, and the layouts address their columns by position: a
    // name inserted in a list shifts the indexes its row() uses.
    explicit Columns(const ReportRows& rows, const QStringList& names)
    {
        for (const QString& n : names)
            index.push_back(rows.column(n));
    }
    int operator[](int i) const { return index[i]; }
    std::vector<int> index;
};

// Appenders of a row's values. A stored value as text: dates as the short date, Null as empty text.
auto value(const ReportRows& rows, int column, bool date = false)
{
    // The lambda refers to the rows and reads them when it is called, so it has to be used before
    // the next record is read. Null appends nothing, which leaves an empty field between its
    // joints.
    return [&rows, column, date](std::string& o) {
        if (rows.isNull(column))
            return;
        if (date)
            AppendShortDate(o, rows.utf8(column));
        else
            o.append(rows.utf8(column));
    };
}

bool minusSign(const ReportRows& rows, int column)
{
    return !rows.isNull(column) && TrimmedIs(rows.utf8(column), "-");
}

// An amount column in cents with "-" appended for its sign; an absent amount reads 0 when
// `zeroWhenNull`, else empty text.
auto amount(const ReportRows& rows, int column, int signColumn, char mark, bool zeroWhenNull)
{
    return [&rows, column, signColumn, mark, zeroWhenNull](std::string& o) {
        if (rows.isNull(column) && !zeroWhenNull)
            return;
        // The minus follows the digits here: 123,40 with the sign "-" gives "123,4-". Amounts
        // written by plain() carry theirs in front.
        AppendPlainAmount(o, rows.amount(column), mark);
        if (minusSign(rows, signColumn))
            o += '-';
    };
}

// The numeric counterpart of amount(), for values that are added up before they are written.
core::Amount signedAmount(const ReportRows& rows, int column, int signColumn)
{
    const core::Amount a = rows.amount(column);
    return minusSign(rows, signColumn) ? -a : a;
}

auto plain(core::Amount a, char mark)
{
    // The amount is captured by value, so a temporary sum can be passed.
    return [a, mark](std::string& o) { AppendPlainAmount(o, a, mark); };
}

// A rate in thousandths, without sign; empty text when absent.
auto rate(const ReportRows& rows, int column, char mark)
{
    return [&rows, column, mark](std::string& o) {
        // Null has to be told from zero: it leaves the field empty, while a stored 0 is written as
        // "0".
        if (!rows.isNull(column))
            AppendPlainRate(o, rows.integer(column), mark);
    };
}

auto description(const ReportRows& rows, int column)
{
    return [&rows, column](std::string& o) {
        if (!rows.isNull(column))
            AppendCleanDescription(o, rows.utf8(column));
    };
}

// Whether the currency column, read as a number, is `code` (0 reais, 1 dollars).
bool currencyIs(const ReportRows& rows, int column, int code)
{
    // Null matches no code. A text is compared as a number, so "1", " 1 " and "1.0" all count as
    // 1.
    if (rows.isNull(column))
        return false;
    if (rows.isInteger(column))
        return rows.integer(column) == code;
    bool ok = false;
    const double v = rows.text(column).trimmed().toDouble(&ok);
    return ok && v == code;
}

// ---- Layouts ----

struct Writer {
    ReportRows& rows;
    TextExportFile& out;
    // Null when the file stands alone; writeRows() then commits it instead of adding it to a
    // batch.
    FileBatch* batch;
    QChar separator;
    char mark;
    bool textVariant;
    std::string line; // the row's line, its room kept from row to row
    char sep() const { return char(separator.toLatin1()); }
};

// Captions stand in the order in which row() writes its values; the two have to change together.
const QStringList kCardHolderCaptions = {
    QStringLiteral("Data Renovacao"),   QStringLiteral("Data Geracao"),         QStringLiteral("Company"),
    QStringLiteral("Cartao Principal"), QStringLiteral("Centro de Custo"),      QStringLiteral("Cartao de Gasto"),
    QStringLiteral("Nome Portador"),    QStringLiteral("Registro Funcionario"), QStringLiteral("Data Cancelamento")};

// The simplest layout: nine columns copied in the order of their names, with nothing carried from
// row to row.
class CardHolders {
public:
    explicit CardHolders(Writer& w)
        : w_(w),
          c_(w.rows, {"CMR_DtRenovacao", "CMR_DtGeracao", "CMR_NumComp", "CMR_NumCartaoPrinc", "CMR_CentroDeCusto",
                      "CMR_NumCartaoGasto", "CMR_NomePortador", "CMR_RegFunc", "CMR_DtCancelamento"})
    {
    }
    bool header() { return w_.out.line(joined(kCardHolderCaptions, w_.separator)) && w_.out.emptyLine(); }
    bool row()
    {
        const char sep = w_.sep();
        Line l(w_.line, sep, std::string_view(&sep, 1));
        // Positions 0, 1 and 8 are the CMR_Dt columns, written as short dates.
        for (int i = 0; i < 9; ++i)
            l.put(value(w_.rows, c_[i], i == 0 || i == 1 || i == 8));
        return w_.out.utf8Line(w_.line);
    }
    // No line is pending after the last row, unlike in Summary.
    bool finish() { return true; }

private:
    Writer& w_;
    Columns c_;
};

const QStringList kSummaryCaptions = {QStringLiteral("Cartao de Gasto"),
                                      QStringLiteral("Nome Portador"),
                                      QStringLiteral("Saldo Anterior R$"),
                                      QStringLiteral("Créditos R$"),
                                      QStringLiteral("Débitos R$"),
                                      QStringLiteral("Saldo Antual R$"),
                                      QStringLiteral("Saldo Anterior US$"),
                                      QStringLiteral("Créditos US$"),
                                      QStringLiteral("Débitos US$"),
                                      QStringLiteral(" Saldo Atual US$"),
                                      QStringLiteral("Total a Pagar US$ Conv. R$"),
                                      QStringLiteral(" Total a Pagar R$")};

// One line per card: the card's sums and the balances of its last record.
class Summary {
public:
    // The first five names match the enum below. From kBalances on, each balance is followed by
    // its sign column, which makes five pairs.
    explicit Summary(Writer& w)
        : w_(w), c_(w.rows, {"CMR_NumCartaoGasto", "CMR_NomePortador", "TRA_ValTransa", "TRA_SinalTransa",
                             "TRA_CodMoeda", "EMP_SaldoAntR", "EMP_SinalSaldoAntR", "EMP_SaldoPagarR",
                             "EMP_SinalSaldoPagarR", "EMP_SaldoAntUSD", "EMP_SinalSaldoAntUSD", "EMP_SaldoPagarUSD",
                             "EMP_SinalSaldoPagarUSD", "EMP_SaldoUSDConvR", "EMP_SinalSaldoConvR"})
    {
    }
    bool header() { return w_.out.line(joined(kSummaryCaptions, w_.separator)) && w_.out.emptyLine(); }
    bool row()
    {
        const ReportRows& r = w_.rows;
        // A card ends when this value changes, so its records must be adjacent; a card that came
        // back later would get a second line.
        const std::string_view key = r.isNull(c_[kCard]) ? std::string_view() : r.utf8(c_[kCard]);
        // The finished card is written before anything of the new row is stored, while the name,
        // sums and balances are still its own. started_ keeps the first row from writing an empty
        // card.
        if (started_ && key != card_ && !writeCard())
            return false;
        started_ = true;
        const core::Amount a = signedAmount(r, c_[kValue], c_[kSign]);
        // A "+" counts as a debit and whatever else as a credit. Credits are added with their
        // sign, so a single "-" of 30,00 shows as "-30" in the credits field.
        const bool debit = !r.isNull(c_[kSign]) && r.utf8(c_[kSign]) == "+";
        // A currency that is not 0, Null included, goes to the dollar sums.
        if (currencyIs(r, c_[kCurrency], 0))
            (debit ? debitsR_ : creditsR_) += a;
        else
            (debit ? debitsUsd_ : creditsUsd_) += a;
        for (int b = 0; b < 5; ++b) {
            // For b = 2 these are the columns at 9 and 10, EMP_SaldoAntUSD and its sign.
            const int column = c_[kBalances + 2 * b], sign = c_[kBalances + 2 * b + 1];
            balances_[b].clear();
            // Each balance is kept twice: as text, where an absent one stays empty, and as a
            // number for the total in writeCard().
            amount(r, column, sign, w_.mark, false)(balances_[b]);
            signedBalances_[b] = signedAmount(r, column, sign);
        }
        card_.assign(key);
        name_.clear();
        value(r, c_[kName])(name_);
        return true;
    }
    // The last card has no following row to set off its line, so it is written here; without a row
    // nothing is.
    bool finish() { return !started_ || writeCard(); }

private:
    enum { kCard, kName, kValue, kSign, kCurrency, kBalances };
    // Balances: previous R$, due R$, previous US$, due US$, US$ converted to R$.
    bool writeCard()
    {
        const char m = w_.mark, sep = w_.sep();
        // In this layout a blank follows the separator between values, while quoting still looks
        // for the separator alone.
        const char joint[2] = {sep, ' '};
        Line l(w_.line, sep, std::string_view(joint, 2));
        l << card_ << name_ << balances_[0];
        l.put(plain(creditsR_, m)).put(plain(debitsR_, m)) << balances_[1] << balances_[2];
        l.put(plain(creditsUsd_, m)).put(plain(debitsUsd_, m)) << balances_[3] << balances_[4];
        // Due R$ plus the dollars converted to R$: 50,00 marked "-" and 284,50 give "234,5".
        l.put(plain(signedBalances_[1] + signedBalances_[4], m));
        // Cleared for the next card; the balances need no reset, because each row overwrites them.
        creditsR_ = debitsR_ = creditsUsd_ = debitsUsd_ = core::Amount();
        return w_.out.utf8Line(w_.line);
    }

    Writer& w_;
    Columns c_;
    bool started_ = false;
    std::string card_, name_;
    core::Amount creditsR_, debitsR_, creditsUsd_, debitsUsd_;
    std::string balances_[5];
    core::Amount signedBalances_[5];
};

const QStringList kStatementCaptions = {
    QStringLiteral("Cartao de Gasto"),         QStringLiteral("Cartao Principal"),
    QStringLiteral("Centro de Custo"),         QStringLiteral("Codigo Moeda"),
    QStringLiteral("Nome Portador"),           QStringLiteral("Valor Transacao"),
    QStringLiteral("Industria Gasto"),         QStringLiteral("TRA_DescTransa"),
    QStringLiteral("Taxa Conv USD para Real"), QStringLiteral("Saldo USD Conv Real"),
    QStringLiteral("Saldo Anterior Real"),     QStringLiteral("Saldo Pagar Real"),
    QStringLiteral("Saldo Anterior USD"),      QStringLiteral("Saldo Pagar USD"),
    QStringLiteral("Data Transacao"),          QStringLiteral("Data Vencimento")};

class Statement {
public:
    // 22 columns make 16 fields, as six sign columns are merged into the amounts before them.
    // row() relies on this order.
    explicit Statement(Writer& w)
        : w_(w), c_(w.rows, {"CMR_NumCartaoGasto", "CMR_NumCartaoPrinc",
                             "CMR_CentroDeCusto",  "TRA_CodMoeda",
                             "CMR_NomePortador",   "TRA_ValTransa",
                             "TRA_SinalTransa",    "TRA_IndGasto",
                             "TRA_DescTransa",     "EMP_TxConvUSDpR",
                             "EMP_SaldoUSDConvR",  "EMP_SinalSaldoConvR",
                             "EMP_SaldoAntR",      "EMP_SinalSaldoAntR",
                             "EMP_SaldoPagarR",    "EMP_SinalSaldoPagarR",
                             "EMP_SaldoAntUSD",    "EMP_SinalSaldoAntUSD",
                             "EMP_SaldoPagarUSD",  "EMP_SinalSaldoPagarUSD",
                             "TRA_DtTransa",       "EMP_DtVenc"})
    {
    }
    bool header() { return w_.out.line(joined(kStatementCaptions, w_.separator)) && w_.out.emptyLine(); }
    bool row()
    {
        const ReportRows& r = w_.rows;
        const char m = w_.mark, sep = w_.sep();
        Line l(w_.line, sep, std::string_view(&sep, 1));
        l.put(value(r, c_[0])).put(value(r, c_[1])).put(value(r, c_[2])).put(value(r, c_[3])).put(value(r, c_[4]));
        // A missing transaction amount is written as 0, whereas a missing balance in the loop
        // below leaves its field empty.
        l.put(amount(r, c_[5], c_[6], m, true)).put(value(r, c_[7])).put(description(r, c_[8]));
        l.put(rate(r, c_[9], m));
        // Pairs of amount and sign, from 10 and 11 for EMP_SaldoUSDConvR to 18 and 19 for
        // EMP_SaldoPagarUSD.
        for (int b = 10; b < 20; b += 2)
            l.put(amount(r, c_[b], c_[b + 1], m, false));
        l.put(value(r, c_[20], true)).put(value(r, c_[21], true));
        return w_.out.utf8Line(w_.line);
    }
    bool finish() { return true; }

private:
    Writer& w_;
    Columns c_;
};

const QStringList kExpenseCaptions = {QStringLiteral("Cartao de Gasto"), QStringLiteral("Nome Portador"),
                                      QStringLiteral("Company"),         QStringLiteral("Centro de Custo"),
                                      QStringLiteral("Matricula"),       QStringLiteral("Industria Gasto"),
                                      QStringLiteral("Data Transacao"),  QStringLiteral("TRA_DescTransa"),
                                      QStringLiteral("Codigo Moeda"),    QStringLiteral("Valor Transacao")};
const QString kRateCaption = QStringLiteral("Taxa Conv USD para Real");

// One line per transaction, with the conversion rate as a last field that is filled for dollar
// rows only.
class DetailedExpenses {
public:
    explicit DetailedExpenses(Writer& w)
        : w_(w), c_(w.rows, {"CMR_NumCartaoGasto", "CMR_NomePortador", "EMP_NumComp", "CMR_CentroDeCusto",
                             "CCO_DescricaoCCO", "CMR_RegFunc", "TRA_IndGasto", "TRA_DtTransa", "TRA_DescTransa",
                             "TRA_CodMoeda", "TRA_ValTransa", "TRA_SinalTransa", "EMP_TxConvUSDpR"})
    {
    }
    // No empty line: the data follow the header.
    bool header() { return w_.out.line(joined(kExpenseCaptions, w_.separator) + QLatin1Char(';') + kRateCaption); }
    bool row()
    {
        const ReportRows& r = w_.rows;
        const char m = w_.mark, sep = w_.sep();
        const bool dollar = currencyIs(r, c_[9], 1);
        Line l(w_.line, sep, std::string_view(&sep, 1));
        l.put(value(r, c_[0])).put(value(r, c_[1])).put(value(r, c_[2]));
        // Both parts are appended as one value, so they are quoted together. Centre "100" with
        // description "Sales" gives "100 - Sales" in the text variant and "100" in the others; a
        // Null description leaves "100 - ".
        l.put([&](std::string& o) {
            value(r, c_[3])(o);
            if (w_.textVariant) {
                o.append(" - ");
                value(r, c_[4])(o);
            }
        });
        l.put(value(r, c_[5])).put(value(r, c_[6])).put(value(r, c_[7], true)).put(description(r, c_[8]));
        l.put(value(r, c_[9])).put(amount(r, c_[10], c_[11], m, true));
        // Joined by ";" whatever the variant's separator, as header() joins the caption. For other
        // currencies the joint is still written, with nothing after it.
        l.after(";", [&](std::string& o) {
            if (dollar)
                rate(r, c_[12], m)(o);
        });
        return w_.out.utf8Line(w_.line);
    }
    bool finish() { return true; }

private:
    Writer& w_;
    Columns c_;
};

// `Layout` must be constructible from a Writer and offer header(), row() and finish(), each
// returning false when writing fails. The caller has already read the first row.
template <class Layout> QString writeRows(Writer& w, const QString& target, ProgressTicker& ticker)
{
    Layout layout(w);
    QString error;
    bool ok = layout.header();
    // The row read to tell an empty query is the first one.
    do {
        ticker.advance();
        // After a failed header() no row is written, and the loop ends without reading on.
        ok = ok && layout.row();
    } while (ok && w.rows.next(&error));
    // A failed read is reported ahead of a failed write, and the file is then neither added to the
    // batch nor committed.
    if (!error.isEmpty())
        return error;
    // finish() goes before add() or commit(), because Summary still writes its last card there.
    if (!ok || !layout.finish() || !(w.batch ? w.batch->add(w.out) : w.out.commit()))
        return WriteFailureText(target);
    return {};
}

} // namespace

DelimitedVariant VariantOf(bool office, bool english)
{
    // `english` matters only for the spreadsheet forms; the text form keeps ";" and the decimal
    // comma.
    if (!office)
        return DelimitedVariant::Text;
    return english ? DelimitedVariant::SpreadsheetEnglish : DelimitedVariant::SpreadsheetPortuguese;
}

QString Extension(DelimitedVariant v)
{
    return v == DelimitedVariant::Text ? QStringLiteral(".TXT") : QStringLiteral(".CSV");
}

QChar Separator(DelimitedVariant v)
{
    // Has to differ from DecimalMark(): if both were ",", an amount such as 123,4 would hold the
    // separator and be quoted.
    return v == DelimitedVariant::SpreadsheetEnglish ? QLatin1Char(',') : QLatin1Char(';');
}

QChar DecimalMark(DelimitedVariant v)
{
    return v == DelimitedVariant::SpreadsheetEnglish ? QLatin1Char('.') : QLatin1Char(',');
}

QString FilePrefix(ReportType type)
{
    switch (type) {
    case ReportType::CardHolders:
        return QStringLiteral("VemlaCartaoCancel");
    case ReportType::Summary:
        return QStringLiteral("VemlaSumario");
    case ReportType::Statement:
        return QStringLiteral("VemlaExtrato");
    case ReportType::DetailedExpenses:
        return QStringLiteral("VemlaDesp");
    }
    return {};
}

QString DelimitedFileName(ReportType type, const QString& rowText, DelimitedVariant v)
{
    // The summary with row text "05/03/24" in the text variant is named "VemlaSumario240305.TXT".
    return FilePrefix(type) + SafeFileName(RowTextPieces(rowText)) + Extension(v);
}

QString WriteDelimitedFile(const DelimitedFile& f)
{
    ReportRows rows;
    QString error;
    if (f.query.empty())
        return kNoDataToExport;
    if (!rows.open(f.database, f.key, f.query, f.busyTimeoutMs, &error))
        return error;
    rows.startCount();
    // The first row is read before the file is opened, so an empty result opens none. The row
    // stays current, and writeRows() starts with it.
    if (!rows.next(&error))
        return error.isEmpty() ? kNoDataToExport : error;
    const qint64 total = rows.count(&error);
    // A negative count stands for a failure, whose text is in `error`.
    if (total < 0)
        return error;
    ProgressTicker ticker(f.progress, total);

    TextExportFile out;
    QString indexError;
    // Through a batch an index failure brings its own text; in the other cases the message names
    // the target.
    if (f.batch ? !f.batch->open(out, f.target, &indexError) : !out.open(f.target))
        return indexError.isEmpty() ? WriteFailureText(f.target) : indexError;
    Writer w{rows,
             out,
             f.batch,
             Separator(f.variant),
             char(DecimalMark(f.variant).toLatin1()),
             f.variant == DelimitedVariant::Text,
             {}};
    switch (f.type) {
    case ReportType::CardHolders:
        return writeRows<CardHolders>(w, f.target, ticker);
    case ReportType::Summary:
        return writeRows<Summary>(w, f.target, ticker);
    case ReportType::Statement:
        return writeRows<Statement>(w, f.target, ticker);
    case ReportType::DetailedExpenses:
        return writeRows<DetailedExpenses>(w, f.target, ticker);
    }
    return {};
}

QString SaveData(const AssistantRequest& request)
{
    if (request.statement.trimmed().isEmpty()) {
        NoStatementSelected();
        return {};
    }
    const DelimitedVariant variant = VariantOf(request.office, request.english);
    struct Type {
        bool ticked;
        ReportType type;
        const core::ReportQuery& query;
    };
    const ReportSelection& s = request.selection;
    FileBatch batch;
    QString error;
    // The reports are written in this order. The entries refer to the queries inside `request`
    // instead of copying them.
    const Type types[] = {{s.ticked.cardHolders, ReportType::CardHolders, s.gstrSqlPortadores},
                          {s.ticked.summary, ReportType::Summary, s.gstrSqlSumario},
                          {s.ticked.statement, ReportType::Statement, s.gstrSqlExtrato},
                          {s.ticked.detailedExpenses, ReportType::DetailedExpenses, s.gstrSqlDespesas}};
    for (const Type& t : types) {
        if (!t.ticked)
            continue;
        DelimitedFile f;
        f.type = t.type;
        if (t.type == ReportType::CardHolders) {
            // The card holders come from the index database, the other three reports from the
            // database of a statement.
            f.database = core::indexDbPath();
            f.key = core::indexKey();
        } else {
            // The filters belong to the statement the query was built for.
            f.database = StatementDatabasePath(t.query.statement.isEmpty() ? request.statement : t.query.statement);
            f.key = core::modelKey();
        }
        f.query = t.query;
        f.target = paths::withSlash(request.folder) + DelimitedFileName(t.type, request.rowText, variant);
        f.variant = variant;
        f.progress = request.progress;
        f.busyTimeoutMs = request.busyTimeoutMs;
        f.batch = &batch;
        // Begun before a query holds the index database (the card holders').
        error = request.folder.isEmpty() ? WriteFailureText(f.target) : batch.begin(request.folder);
        if (error.isEmpty())
            error = WriteDelimitedFile(f);
        // A ticked report without rows ends the loop as well, since kNoDataToExport counts as an
        // error here: the reports after it are not written.
        if (!error.isEmpty())
            break;
    }
    // Run after a break too, so that the files completed before it get their names. The loop's
    // error takes precedence over one met while naming.
    const QString named = batch.finish();
    return error.isEmpty() ? named : error;
}

} // namespace qor::exporting
