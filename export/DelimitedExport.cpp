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

// A line of values joined by a separator; a value holding the separator is quoted.
class Line {
public:
    Line(QChar separator, const QString& joint) : separator_(separator), joint_(joint) { text_.reserve(256); }
    Line& operator<<(const QString& value)
    {
        if (any_)
            text_ += joint_;
        text_ += QuoteField(value, separator_);
        any_ = true;
        return *this;
    }
    // The next value after `joint` instead of the line's own.
    Line& after(const QString& joint, const QString& value)
    {
        text_ += joint;
        text_ += QuoteField(value, separator_);
        any_ = true;
        return *this;
    }
    const QString& text() const { return text_; }

private:
    QChar separator_;
    QString joint_;
    QString text_;
    bool any_ = false;
};

QString joined(const QStringList& captions, QChar separator)
{
    return captions.join(separator);
}

// Columns of the query, found once by name.
struct Columns {
    explicit Columns(const ReportRows& rows, const QStringList& names)
    {
        for (const QString& n : names)
            index.push_back(rows.column(n));
    }
    int operator[](int i) const { return index[i]; }
    std::vector<int> index;
};

// A stored value as text: dates as the short date, Null as empty text.
QString value(const ReportRows& rows, int column, bool date = false)
{
    if (rows.isNull(column))
        return {};
    const QString t = rows.text(column);
    return date ? ShortDate(t) : t;
}

bool minusSign(const ReportRows& rows, int column)
{
    return !rows.isNull(column) && rows.text(column).trimmed() == QLatin1String("-");
}

// An amount column in cents with "-" appended for its sign; an absent amount reads 0 when
// `zeroWhenNull`, else empty text.
QString amount(const ReportRows& rows, int column, int signColumn, QChar mark, bool zeroWhenNull)
{
    if (rows.isNull(column) && !zeroWhenNull)
        return {};
    const bool minus = minusSign(rows, signColumn);
    return PlainAmount(rows.integer(column), minus, mark);
}

qint64 signedCents(const ReportRows& rows, int column, int signColumn)
{
    const qint64 cents = rows.integer(column);
    return minusSign(rows, signColumn) ? -cents : cents;
}

// A rate in thousandths, without sign; empty text when absent.
QString rate(const ReportRows& rows, int column, QChar mark)
{
    return rows.isNull(column) ? QString() : PlainDecimal(rows.integer(column), 3, mark);
}

QString description(const ReportRows& rows, int column)
{
    return rows.isNull(column) ? QString() : CleanDescription(rows.text(column));
}

// The currency column holds 0 (reais).
bool reais(const ReportRows& rows, int column)
{
    if (rows.isNull(column))
        return false;
    bool ok = false;
    const double v = rows.text(column).trimmed().toDouble(&ok);
    return ok && v == 0;
}

// ---- Layouts ----

struct Writer {
    ReportRows& rows;
    TextExportFile& out;
    QChar separator;
    QChar mark;
    bool textVariant;
};

const QStringList kCardHolderCaptions = {
    QStringLiteral("Data Renovacao"),   QStringLiteral("Data Geracao"),         QStringLiteral("Company"),
    QStringLiteral("Cartao Principal"), QStringLiteral("Centro de Custo"),      QStringLiteral("Cartao de Gasto"),
    QStringLiteral("Nome Portador"),    QStringLiteral("Registro Funcionario"), QStringLiteral("Data Cancelamento")};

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
        Line l(w_.separator, w_.separator);
        for (int i = 0; i < 9; ++i)
            l << value(w_.rows, c_[i], i == 0 || i == 1 || i == 8);
        return w_.out.line(l.text());
    }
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
        const QString key = value(w_.rows, c_[kCard]);
        if (started_ && key != card_ && !writeCard())
            return false;
        started_ = true;
        const qint64 a = signedCents(w_.rows, c_[kValue], c_[kSign]);
        const bool debit = !w_.rows.isNull(c_[kSign]) && w_.rows.text(c_[kSign]) == QLatin1String("+");
        if (reais(w_.rows, c_[kCurrency]))
            (debit ? debitsR_ : creditsR_) += a;
        else
            (debit ? debitsUsd_ : creditsUsd_) += a;
        for (int b = 0; b < 5; ++b) {
            const int column = c_[kBalances + 2 * b], sign = c_[kBalances + 2 * b + 1];
            balances_[b] = amount(w_.rows, column, sign, w_.mark, false);
            signedBalances_[b] = signedCents(w_.rows, column, sign);
        }
        card_ = key;
        name_ = value(w_.rows, c_[kName]);
        return true;
    }
    bool finish() { return !started_ || writeCard(); }

private:
    enum { kCard, kName, kValue, kSign, kCurrency, kBalances };
    // Balances: previous R$, due R$, previous US$, due US$, US$ converted to R$.
    bool writeCard()
    {
        const QChar m = w_.mark;
        Line l(w_.separator, w_.separator + QStringLiteral(" "));
        l << card_ << name_ << balances_[0] << PlainDecimal(creditsR_, 2, m) << PlainDecimal(debitsR_, 2, m)
          << balances_[1] << balances_[2] << PlainDecimal(creditsUsd_, 2, m) << PlainDecimal(debitsUsd_, 2, m)
          << balances_[3] << balances_[4] << PlainDecimal(signedBalances_[1] + signedBalances_[4], 2, m);
        creditsR_ = debitsR_ = creditsUsd_ = debitsUsd_ = 0;
        return w_.out.line(l.text());
    }

    Writer& w_;
    Columns c_;
    bool started_ = false;
    QString card_, name_;
    qint64 creditsR_ = 0, debitsR_ = 0, creditsUsd_ = 0, debitsUsd_ = 0;
    QString balances_[5];
    qint64 signedBalances_[5] = {0, 0, 0, 0, 0};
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
        const QChar m = w_.mark;
        Line l(w_.separator, w_.separator);
        l << value(r, c_[0]) << value(r, c_[1]) << value(r, c_[2]) << value(r, c_[3]) << value(r, c_[4])
          << amount(r, c_[5], c_[6], m, true) << value(r, c_[7]) << description(r, c_[8]) << rate(r, c_[9], m);
        for (int b = 10; b < 20; b += 2)
            l << amount(r, c_[b], c_[b + 1], m, false);
        l << value(r, c_[20], true) << value(r, c_[21], true);
        return w_.out.line(l.text());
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
        const QChar m = w_.mark;
        QString centre = value(r, c_[3]);
        if (w_.textVariant)
            centre += QStringLiteral(" - ") + value(r, c_[4]);
        bool dollar = false;
        if (!r.isNull(c_[9])) {
            bool ok = false;
            dollar = r.text(c_[9]).trimmed().toDouble(&ok) == 1 && ok;
        }
        Line l(w_.separator, w_.separator);
        l << value(r, c_[0]) << value(r, c_[1]) << value(r, c_[2]) << centre << value(r, c_[5]) << value(r, c_[6])
          << value(r, c_[7], true) << description(r, c_[8]) << value(r, c_[9]) << amount(r, c_[10], c_[11], m, true);
        l.after(QStringLiteral(";"), dollar ? rate(r, c_[12], m) : QString());
        return w_.out.line(l.text());
    }
    bool finish() { return true; }

private:
    Writer& w_;
    Columns c_;
};

template <class Layout> QString writeRows(Writer& w, const QString& target, ProgressTicker& ticker)
{
    Layout layout(w);
    QString error;
    bool ok = layout.header();
    // The row read to tell an empty query is the first one.
    do {
        ticker.advance();
        ok = ok && layout.row();
    } while (ok && w.rows.next(&error));
    if (!error.isEmpty())
        return error;
    if (!ok || !layout.finish() || !w.out.commit())
        return WriteFailureText(target);
    return {};
}

} // namespace

DelimitedVariant VariantOf(bool office, bool english)
{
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
    if (!rows.next(&error))
        return error.isEmpty() ? kNoDataToExport : error;
    const qint64 total = rows.count(&error);
    if (total < 0)
        return error;
    ProgressTicker ticker(f.progress, total);

    TextExportFile out;
    if (!out.open(f.target))
        return WriteFailureText(f.target);
    Writer w{rows, out, Separator(f.variant), DecimalMark(f.variant), f.variant == DelimitedVariant::Text};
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
    if (const QString err = RefreshConfiguration(); !err.isEmpty())
        return err;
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
        if (request.folder.isEmpty())
            return WriteFailureText(f.target);
        if (const QString err = WriteDelimitedFile(f); !err.isEmpty())
            return err;
    }
    return {};
}

} // namespace qor::exporting
