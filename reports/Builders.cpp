#include "reports/Builders.h"

#include "core/Databases.h"
#include "core/TextHelpers.h"
#include "reports/Amounts.h"
#include "reports/Session.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <optional>

namespace qor::reports {

namespace {

// A failure of a build: its number and description.
struct BuildError {
    int number;
    QString description;
};

[[noreturn]] void invalidNull(const QString& field)
{
    throw BuildError{kInvalidNull, DescricaoErro(kInvalidNull) + " (" + field + ")"};
}

[[noreturn]] void mismatch(const QString& field, const QVariant& v)
{
    throw BuildError{kTypeMismatch, "Tipos incompatíveis: \"" + v.toString() + "\" (" + field + ")."};
}

bool isEmpty(const QVariant& v) { return !v.isValid() || v.isNull() || v.toString().isEmpty(); }

// The rows of a query, streamed; fields by name.
class Rows {
public:
    Rows(db::Database& source, const ReportQuery& q) : stmt_(source.prepareSingle(q.sql))
    {
        stmt_.bindAll(q.values);
        row_.resize(stmt_.columnCount());
    }
    int index(const QString& name) const
    {
        const int i = stmt_.columnIndex(name);
        if (i < 0)
            throw BuildError{3265, DescricaoErro(3265) + " (" + name + ")"};
        return i;
    }
    bool next()
    {
        if (!stmt_.step())
            return false;
        for (int i = 0; i < row_.size(); ++i)
            row_[i] = stmt_.column(i);
        return true;
    }
    const QVector<QVariant>& row() const { return row_; }

private:
    db::Statement stmt_;
    QVector<QVariant> row_;
};

// Reads of one row by field name.
class Fields {
public:
    Fields(const Rows& rows, const QStringList& names)
    {
        for (const QString& n : names)
            index_.insert(n, rows.index(n));
    }
    void on(const QVector<QVariant>* row) { row_ = row; }
    QVariant value(const QString& f) const { return (*row_)[index_.value(f)]; }
    bool empty(const QString& f) const { return isEmpty(value(f)); }
    // A text with every apostrophe a blank; empty gives "".
    QString text(const QString& f) const { return SqlTexto(value(f)); }
    // A text as it is stored.
    QString raw(const QString& f) const { return TextoDoValor(value(f)); }
    // A value that must be there.
    QString need(const QString& f) const
    {
        if (value(f).isNull() || !value(f).isValid())
            invalidNull(f);
        return SqlTexto(value(f));
    }
    qint64 number(const QString& f) const
    {
        const QVariant v = value(f);
        if (!v.isValid() || v.isNull())
            invalidNull(f);
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            return v.toLongLong();
        if (v.typeId() == QMetaType::Double && v.toDouble() == qint64(v.toDouble()))
            return qint64(v.toDouble());
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            mismatch(f, v);
        return n;
    }
    // The value as read, or `fallback` when empty.
    QVariant orValue(const QString& f, const QVariant& fallback) const { return empty(f) ? fallback : value(f); }
    // A signed amount of a sign field and a cents field; both must be there.
    qint64 signedCents(const QString& sign, const QString& amount) const
    {
        const QString s = need(sign);
        return SignedCents(s, number(amount));
    }
    // A day as "yyyy-MM-dd"; empty gives Null.
    QVariant day(const QString& f) const
    {
        const QVariant v = value(f);
        if (isEmpty(v))
            return {};
        try {
            return LeData(v).date().toString(QStringLiteral("yyyy-MM-dd"));
        } catch (const ConversionError&) {
            mismatch(f, v);
        }
    }

private:
    QHash<QString, int> index_;
    const QVector<QVariant>* row_ = nullptr;
};

QVariant nullIfEmpty(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// "####-######-#####" for a card number of fifteen digits; anything else as it is.
QString maskedCard(const QString& card)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{15}$"));
    if (!digits.match(card).hasMatch())
        return card;
    return card.left(4) + '-' + card.mid(4, 6) + '-' + card.mid(10);
}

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

// The sums of a run by currency (0 reais, 1 dollars) and sign.
struct Sums {
    qint64 creditR = 0, debitR = 0, creditUSD = 0, debitUSD = 0;

    void add(const Fields& f)
    {
        if (f.empty("TRA_CodMoeda"))
            return;
        const qint64 currency = f.number("TRA_CodMoeda");
        const QString sign = f.raw("TRA_SinalTransa").trimmed();
        if ((currency != 0 && currency != 1) || (sign != "-" && sign != "+"))
            return;
        const qint64 amount = SignedCents(sign, f.number("TRA_ValTransa"));
        qint64& target = currency == 0 ? (sign == "-" ? creditR : debitR) : (sign == "-" ? creditUSD : debitUSD);
        target += amount;
    }
};

QString joinedPlaceholders(int n)
{
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

QString insertText(const QString& table, const QStringList& columns)
{
    QStringList quoted;
    for (const QString& c : columns)
        quoted << '"' + c + '"';
    return "INSERT INTO " + table + " (" + quoted.join(QStringLiteral(", ")) + ") VALUES (" +
           joinedPlaceholders(columns.size()) + ")";
}

// ---- Card holders ----

const QStringList kPortadoresColumns = {"Status",           "CMR_DtRenovacao",    "CMR_NumComp",
                                        "CMR_NumCartaoPrinc", "CMR_CentroDeCusto", "CMR_NumCartaoGasto",
                                        "CMR_NomePortador", "CMR_RegFunc",        "CMR_DtCancelamento"};

int walkPortadores(Rows& rows, db::Database& out)
{
    Fields f(rows, kPortadoresColumns + QStringList{"CMR_Cancel"});
    db::Statement ins = out.prepare(insertText("PortadoresCartao", kPortadoresColumns));
    int n = 0;
    do {
        f.on(&rows.row());
        const QVariant cancel = f.value("CMR_Cancel");
        const bool cancelled = !isEmpty(cancel) && cancel.toLongLong() != 0;
        auto number = [&f](const QString& name) { return f.empty(name) ? QVariant() : QVariant(f.number(name)); };
        ins.execute({cancelled ? QStringLiteral("Cancelado") : nullIfEmpty(f.text("Status")),
                     f.day("CMR_DtRenovacao"), number("CMR_NumComp"), number("CMR_NumCartaoPrinc"),
                     nullIfEmpty(f.text("CMR_CentroDeCusto")), nullIfEmpty(maskedCard(f.text("CMR_NumCartaoGasto"))),
                     nullIfEmpty(f.text("CMR_NomePortador")), nullIfEmpty(f.text("CMR_RegFunc")),
                     f.day("CMR_DtCancelamento")});
        ++n;
    } while (rows.next());
    return n;
}

// ---- Account statement ----

const QStringList kRateColumns = {"TAX_DavoniaExtratoCorrente",  "TAX_DavoniaExtratoProximo",
                                  "TAX_EncargosExtratoCorrente", "TAX_EncargosExtratoProximo",
                                  "TAX_EncargosAtrasoMedia",     "TAX_EncargosAtrasoRemenuracao"};

const QStringList kBalancePairs = {"EMP_SinalSaldoConvR",  "EMP_SaldoUSDConvR",     "EMP_SinalSaldoAntR",
                                   "EMP_SaldoAntR",        "EMP_SinalSaldoPagarR",  "EMP_SaldoPagarR",
                                   "EMP_SinalSaldoAntUSD", "EMP_SaldoAntUSD",       "EMP_SinalSaldoPagarUSD",
                                   "EMP_SaldoPagarUSD"};

const QStringList kExtratoFields = QStringList{"CMR_NumCartaoGasto", "CMR_NumCartaoPrinc", "CMR_CentroDeCusto",
                                               "TRA_CodMoeda",       "CMR_NomePortador",   "TRA_SinalTransa",
                                               "TRA_ValTransa",      "TRA_IndGasto",       "TRA_DescTransa",
                                               "EMP_TxConvUSDpR"} +
                                   kBalancePairs + QStringList{"TRA_DtTransa", "EMP_DtVenc", "EMP_NumComp", "EMP_NomeComp"};

const QStringList kExtratoContaColumns =
    QStringList{"CMR_NumCartaoGasto", "CMR_NumCartaoPrinc", "CMR_CentroDeCusto", "TRA_CodMoeda",
                "CMR_NomePortador",   "TRA_SinalTransa",    "TRA_ValTransa",     "TRA_IndGasto",
                "TRA_DescTransa",     "EMP_TxConvUSDpR"} +
    kBalancePairs +
    QStringList{"TRA_DtTransa", "EMP_DtVenc",     "EMP_NumComp", "EMP_NomeComp", "CreditosR",
                "DebitosUSD",   "DebitoPeriodoR", "DebitoPeriodoUSD", "TotalPagar", "USDConvertido"};

const QStringList kExtratoDetailColumns =
    QStringList{"CMR_NumCartaoGasto", "CMR_NumCartaoPrinc", "CMR_CentroDeCusto", "TRA_CodMoeda",
                "CMR_NomePortador",   "TRA_SinalTransa",    "TRA_ValTransa",     "TRA_IndGasto",
                "TRA_DescTransa",     "EMP_TxConvUSDpR"} +
    kBalancePairs + QStringList{"TRA_DtTransa", "EMP_DtVenc", "EMP_NomeComp"} + kRateColumns;

// The six rate texts of the statement's rate row ("0" each without one).
QStringList rateTexts(db::Database& statement)
{
    db::RecordSet rs = statement.query("SELECT * FROM TAX_Juros");
    QStringList out;
    for (const QString& c : kRateColumns) {
        if (rs.count() == 0) {
            out << QStringLiteral("0");
            continue;
        }
        const QVariant v = rs.value(c);
        if (!v.isValid() || v.isNull())
            invalidNull(c);
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            mismatch(c, v);
        out << RateText(n);
    }
    return out;
}

QHash<qint64, QString> industryNames()
{
    db::Database index = openIndex(db::Mode::ReadOnly);
    QHash<qint64, QString> names;
    db::Statement s = index.prepare("SELECT Codigo, Descricao FROM TOV_Industria");
    while (s.step())
        names.insert(s.column(0).toLongLong(), s.column(1).toString());
    return names;
}

int walkExtrato(Rows& rows, db::Database& out, const QStringList& rates, const QHash<qint64, QString>& industries)
{
    Fields f(rows, kExtratoFields);
    db::Statement conta = out.prepare(insertText("ExtratoConta", kExtratoContaColumns));
    db::Statement detail = out.prepare(insertText("ExtratoContaDetail", kExtratoDetailColumns));
    auto balance = [&f](int pair) { return Cents2(f.signedCents(kBalancePairs[pair * 2], kBalancePairs[pair * 2 + 1])); };
    auto transactionDate = [&f] {
        const QVariant due = f.day("EMP_DtVenc");
        if (due.isNull())
            invalidNull("EMP_DtVenc");
        const QVariant d = f.day("TRA_DtTransa");
        return d.isNull() ? due : d;
    };

    Sums sums;
    int runs = 0;
    // Writes the run whose last row `f` is on.
    auto writeRun = [&] {
        const qint64 convR = f.signedCents("EMP_SinalSaldoConvR", "EMP_SaldoUSDConvR");
        const qint64 pagarR = f.signedCents("EMP_SinalSaldoPagarR", "EMP_SaldoPagarR");
        const QVariant rate = f.value("EMP_TxConvUSDpR");
        conta.execute({f.value("CMR_NumCartaoGasto"), f.value("CMR_NumCartaoPrinc"), f.raw("CMR_CentroDeCusto"),
                       f.orValue("TRA_CodMoeda", 0), f.need("CMR_NomePortador"),
                       f.empty("TRA_SinalTransa") ? QStringLiteral("+") : f.text("TRA_SinalTransa"),
                       f.orValue("TRA_ValTransa", 0), f.orValue("TRA_IndGasto", 0),
                       f.empty("TRA_DescTransa") ? QStringLiteral("0") : f.text("TRA_DescTransa"),
                       isEmpty(rate) ? QString() : Grouped(f.number("EMP_TxConvUSDpR")),
                       f.need("EMP_SinalSaldoConvR"), balance(0), f.need("EMP_SinalSaldoAntR"), balance(1),
                       f.need("EMP_SinalSaldoPagarR"), balance(2), f.need("EMP_SinalSaldoAntUSD"), balance(3),
                       f.need("EMP_SinalSaldoPagarUSD"), balance(4), transactionDate(), f.day("EMP_DtVenc"),
                       f.value("EMP_NumComp"), f.text("EMP_NomeComp"), Cents2(sums.creditR), Cents2(sums.creditUSD),
                       Cents2(sums.debitR), Cents2(sums.debitUSD), Cents2(pagarR + convR), Cents2(convR)});
        ++runs;
    };

    QVector<QVariant> previous;
    do {
        const QVector<QVariant>& current = rows.row();
        if (!previous.isEmpty()) {
            // A run ends when the holder or the card changes (names compared exactly).
            f.on(&previous);
            const QString holder = f.raw("CMR_NomePortador");
            const QVariant card = f.value("CMR_NumCartaoGasto");
            f.on(&current);
            if (holder != f.raw("CMR_NomePortador") || card != f.value("CMR_NumCartaoGasto")) {
                f.on(&previous);
                writeRun();
                sums = {};
            }
        }
        f.on(&current);
        f.need("CMR_NomePortador");
        sums.add(f);
        const qint64 key = f.empty("TRA_IndGasto") ? 0 : f.number("TRA_IndGasto");
        const QString industry = industries.value(key);
        const QString sign = f.raw("TRA_SinalTransa");
        detail.execute(QVector<QVariant>{f.value("CMR_NumCartaoGasto"), f.value("CMR_NumCartaoPrinc"),
                                         f.raw("CMR_CentroDeCusto"), f.orValue("TRA_CodMoeda", 0),
                                         f.need("CMR_NomePortador"), f.empty("TRA_SinalTransa") ? QStringLiteral("+") : sign,
                                         f.empty("TRA_SinalTransa")
                                             ? QStringLiteral("0")
                                             : DecimalText(SignedCents(sign, f.number("TRA_ValTransa"))),
                                         industry.isEmpty() ? QStringLiteral("0") : SqlTexto(industry),
                                         f.empty("TRA_DescTransa") ? QStringLiteral("0") : f.text("TRA_DescTransa"),
                                         f.raw("EMP_TxConvUSDpR"), f.text("EMP_SinalSaldoConvR"),
                                         f.value("EMP_SaldoUSDConvR"), f.text("EMP_SinalSaldoAntR"),
                                         f.value("EMP_SaldoAntR"), f.text("EMP_SinalSaldoPagarR"),
                                         f.value("EMP_SaldoPagarR"), f.text("EMP_SinalSaldoAntUSD"),
                                         f.value("EMP_SaldoAntUSD"), f.text("EMP_SinalSaldoPagarUSD"),
                                         f.value("EMP_SaldoPagarUSD"), transactionDate(), f.day("EMP_DtVenc"),
                                         f.text("EMP_NomeComp")} +
                       QVector<QVariant>(rates.begin(), rates.end()));
        previous = current;
    } while (rows.next());
    f.on(&previous);
    writeRun();
    return runs;
}

// ---- Spending summary ----

const QStringList kSumarioColumns = {"EMP_DtVenc",        "EMP_NumComp",      "EMP_NomeComp",  "CMR_CentroDeCusto",
                                     "CMR_NumCartaoGasto", "CMR_NomePortador", "TRA_CodMoeda",  "TRA_IndGasto",
                                     "EMP_SaldoUSDConvR", "EMP_SaldoAntR",    "EMP_SaldoPagarR", "EMP_SaldoAntUSD",
                                     "EMP_SaldoPagarUSD", "CreditosR",        "CreditosUSD",   "DebitosR",
                                     "DebitosUSD",        "1",                "2",             "3",
                                     "NomeGrupo1",        "NomeGrupo2",       "NomeGrupo3"};

QString summaryGroupValue(const Fields& f, GroupField g)
{
    QString field;
    switch (g) {
    case GroupField::Companhia:
        field = "EMP_NumComp";
        break;
    case GroupField::CentroCusto:
        field = "CMR_CentroDeCusto";
        break;
    case GroupField::NomeCartao:
        field = "CMR_NumCartaoGasto";
        break;
    case GroupField::Industria:
        field = "TRA_IndGasto";
        break;
    case GroupField::None:
        return {};
    }
    return f.need(field);
}

int walkSumario(Rows& rows, db::Database& out, const BuildChoices& c)
{
    Fields f(rows, QStringList{"EMP_DtVenc", "EMP_NumComp", "EMP_NomeComp", "CMR_CentroDeCusto", "CMR_NumCartaoGasto",
                               "CMR_NomePortador", "TRA_CodMoeda", "TRA_SinalTransa", "TRA_ValTransa", "TRA_IndGasto"} +
                       kBalancePairs);
    db::Statement ins = out.prepare(insertText("SumarioGastos", kSumarioColumns));
    Sums sums;
    qint64 antR = 0, pagarR = 0, antUSD = 0, pagarUSD = 0;
    int runs = 0;
    auto takeBalances = [&] {
        antR += f.signedCents("EMP_SinalSaldoAntR", "EMP_SaldoAntR");
        pagarR += f.signedCents("EMP_SinalSaldoPagarR", "EMP_SaldoPagarR");
        antUSD += f.signedCents("EMP_SinalSaldoAntUSD", "EMP_SaldoAntUSD");
        pagarUSD += f.signedCents("EMP_SinalSaldoPagarUSD", "EMP_SaldoPagarUSD");
    };
    auto writeRun = [&](bool last) {
        const qint64 conv = f.signedCents("EMP_SinalSaldoConvR", "EMP_SaldoUSDConvR");
        if (last) {
            // The last run's balances come from its last row.
            antR = f.signedCents("EMP_SinalSaldoAntR", "EMP_SaldoAntR");
            pagarR = f.signedCents("EMP_SinalSaldoPagarR", "EMP_SaldoPagarR");
            antUSD = f.signedCents("EMP_SinalSaldoAntUSD", "EMP_SaldoAntUSD");
            pagarUSD = f.signedCents("EMP_SinalSaldoPagarUSD", "EMP_SaldoPagarUSD");
        }
        QString values[3], names[3];
        for (int k = 0; k < 3; ++k) {
            values[k] = summaryGroupValue(f, c.levels[k]);
            names[k] = groupName(c.levels[k]);
        }
        const QVariant due = f.value("EMP_DtVenc");
        QString dueText;
        if (!isEmpty(due)) {
            try {
                dueText = FormataData(due, QStringLiteral("dd/mm/aaaa"));
            } catch (const ConversionError&) {
                dueText = SqlTexto(due);
            }
        }
        ins.execute({dueText, f.value("EMP_NumComp"), f.text("EMP_NomeComp"), f.raw("CMR_CentroDeCusto"),
                     f.value("CMR_NumCartaoGasto"), f.text("CMR_NomePortador"), f.orValue("TRA_CodMoeda", 0),
                     f.orValue("TRA_IndGasto", 0), DecimalText(conv), DecimalText(antR), DecimalText(pagarR),
                     DecimalText(antUSD), DecimalText(pagarUSD), DecimalText(sums.creditR),
                     DecimalText(sums.creditUSD), DecimalText(sums.debitR), DecimalText(sums.debitUSD),
                     SqlTexto(values[0]), SqlTexto(values[1]), SqlTexto(values[2]), names[0], names[1], names[2]});
        ++runs;
    };

    const int cardColumn = rows.index("CMR_NumCartaoGasto");
    QVector<QVariant> previous;
    QVariant balanceCard;
    bool haveBalanceCard = false;
    do {
        const QVector<QVariant> current = rows.row();
        f.on(&current);
        const QVariant card = f.value("CMR_NumCartaoGasto");
        if (!previous.isEmpty() && card != previous[cardColumn]) {
            f.on(&previous);
            writeRun(false);
            f.on(&current);
            sums = {};
            antR = pagarR = antUSD = pagarUSD = 0;
            takeBalances();
            balanceCard = card;
            haveBalanceCard = true;
        } else if (!haveBalanceCard || card != balanceCard) {
            takeBalances();
            balanceCard = card;
            haveBalanceCard = true;
        }
        sums.add(f);
        previous = current;
    } while (rows.next());
    f.on(&previous);
    writeRun(true);
    return runs;
}

// ---- Detailed expenses ----

const QStringList kDespesasColumns = {
    "EMP_NumComp",   "EMP_NomeComp",   "CMR_CentroDeCusto", "CMR_NumCartaoGasto", "CMR_NomePortador", "TRA_CodMoeda",
    "TRA_IndGasto",  "CMR_RegFunc",    "TRA_DtTransa",      "TRA_SinalTransa",    "TRA_ValTransa",    "TRA_DescTransa",
    "1",             "2",              "3",                 "NomeGrupo1",         "NomeGrupo2",       "NomeGrupo3",
    "TRA_ValTransa_Real", "TRA_ValTransa_Dolar", "CMR_NomeCC", "EMP_TxConvUSDpR"};

QString expenseGroupValue(const Fields& f, GroupField g)
{
    switch (g) {
    case GroupField::Companhia:
        return f.raw("EMP_NumComp") + " - " + f.raw("EMP_NomeComp");
    case GroupField::CentroCusto:
        return f.raw("CMR_CentroDeCusto") + " - " + f.raw("CCO_DescricaoCCO");
    case GroupField::NomeCartao:
        return f.raw("CMR_NumCartaoGasto");
    case GroupField::Industria:
        return f.raw("TRA_IndGasto");
    case GroupField::None:
        break;
    }
    return {};
}

int walkDespesas(Rows& rows, db::Database& out, const BuildChoices& c)
{
    Fields f(rows, {"EMP_NumComp", "EMP_NomeComp", "CMR_CentroDeCusto", "CCO_DescricaoCCO", "CMR_NumCartaoGasto",
                    "CMR_NomePortador", "CMR_RegFunc", "TRA_CodMoeda", "TRA_IndGasto", "TRA_DtTransa",
                    "TRA_SinalTransa", "TRA_ValTransa", "TRA_DescTransa", "EMP_TxConvUSDpR"});
    db::Statement ins = out.prepare(insertText("DespesasDetalhadas", kDespesasColumns));
    QString names[3];
    for (int k = 0; k < 3; ++k)
        names[k] = groupName(c.levels[k]);
    int n = 0;
    do {
        f.on(&rows.row());
        // A card member without transactions has no line of its own.
        if (f.empty("TRA_SinalTransa"))
            continue;
        const QString sign = f.raw("TRA_SinalTransa");
        const QString amount = DecimalText(SignedCents(sign, f.number("TRA_ValTransa")));
        const bool reais = !f.empty("TRA_CodMoeda") && f.number("TRA_CodMoeda") == 0;
        const QString zero = QStringLiteral("0,00");
        ins.execute({f.value("EMP_NumComp"), f.text("EMP_NomeComp"), f.raw("CMR_CentroDeCusto"),
                     f.value("CMR_NumCartaoGasto"), f.text("CMR_NomePortador"), f.value("TRA_CodMoeda"),
                     f.value("TRA_IndGasto"), f.text("CMR_RegFunc"), f.day("TRA_DtTransa"), SqlTexto(sign), amount,
                     f.text("TRA_DescTransa"), SqlTexto(expenseGroupValue(f, c.levels[0])),
                     SqlTexto(expenseGroupValue(f, c.levels[1])), SqlTexto(expenseGroupValue(f, c.levels[2])),
                     names[0], names[1], names[2], reais ? amount : zero, reais ? zero : amount,
                     f.text("CCO_DescricaoCCO"),
                     reais ? QString() : DecimalText(f.number("EMP_TxConvUSDpR"), 3)});
        ++n;
    } while (rows.next());
    return n;
}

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

QString templateOf(ReportKind kind, const BuildChoices& c)
{
    switch (kind) {
    case ReportKind::Portadores:
        return QStringLiteral("PortadoresCartao.rpt");
    case ReportKind::Extrato:
        return QStringLiteral("ExtratoContas.rpt");
    case ReportKind::Sumario:
        return SumarioTemplate(c.qtdGrupos, c.saltaPagina);
    case ReportKind::Despesas:
        return DespesasTemplate(c.qtdGrupos, c.saltaPagina, c.order);
    }
    return {};
}

Outcome failed(ReportKind kind, int number, const QString& description)
{
    Outcome o;
    o.kind = Outcome::Failed;
    o.message = FailureNotice(kind, number, description);
    return o;
}

} // namespace

QString ReportTitle(ReportKind kind)
{
    switch (kind) {
    case ReportKind::Portadores:
        return QStringLiteral("Relatório Portadores de Cartão - Vidariziz");
    case ReportKind::Extrato:
        return QStringLiteral("Relatório de Extrato de Conta - Vidariziz");
    case ReportKind::Sumario:
        return QStringLiteral("Relatório Sumário de Gastos - Vidariziz");
    case ReportKind::Despesas:
        return QStringLiteral("Relatório Despesas Detalhadas - Vidariziz");
    }
    return {};
}

namespace {
QString reportName(ReportKind kind)
{
    switch (kind) {
    case ReportKind::Portadores:
        return QStringLiteral("Portadores de Cartão");
    case ReportKind::Extrato:
        return QStringLiteral("Extrato de Conta");
    case ReportKind::Sumario:
        return QStringLiteral("Sumário de Gastos");
    case ReportKind::Despesas:
        return QStringLiteral("Despesas Detalhadas");
    }
    return {};
}
} // namespace

QString NoDataText(ReportKind kind)
{
    return "Não há dados para a impressão do relatório de '" + reportName(kind) + "'";
}

QString FailureHead(ReportKind kind)
{
    return reportName(kind) + ": Erro na gravação de dados e na chamada do relatório";
}

QString FailureLine(int number, const QString& description)
{
    // Engine codes are small; the system's own numbers are not.
    const bool engine = number > 0 && number < 256 && number != kTypeMismatch && number != kInvalidNull;
    return engine ? description + " (SQLite " + QString::number(number) + ")"
                  : QString::number(number) + " : " + description;
}

QString FailureNotice(ReportKind kind, int number, const QString& description)
{
    return FailureHead(kind) + '\r' + FailureLine(number, description);
}

QString ExceptionIndustries(QVariantList* codes)
{
    codes->clear();
    try {
        db::Database index = openIndex(db::Mode::ReadOnly);
        db::Statement s = index.prepare("SELECT Codigo FROM TOV_Industria WHERE Excecao <> 0");
        while (s.step())
            codes->push_back(s.column(0));
    } catch (const db::Error& e) {
        return FailureLine(e.code(), DescricaoErro(e.code()));
    }
    return {};
}

QString PortadoresTitulo(StatusFilter status)
{
    switch (status) {
    case StatusFilter::Ativos:
        return QStringLiteral("Cartões Ativos");
    case StatusFilter::Cancelados:
        return QStringLiteral("Cartões Cancelados");
    case StatusFilter::Todos:
        return QStringLiteral("Cartões Ativos e Cancelados");
    case StatusFilter::None:
        break;
    }
    return {};
}

QString SumarioTemplate(int qtdGrupos, bool saltaPagina)
{
    if (qtdGrupos < 1 || qtdGrupos > 3)
        return QStringLiteral("SumarioGastos.rpt");
    return QStringLiteral("SumarioGastos%1%2.rpt").arg(qtdGrupos).arg(saltaPagina ? "_Salto" : "");
}

QString DespesasTemplate(int qtdGrupos, bool saltaPagina, Order order)
{
    if (qtdGrupos >= 1 && qtdGrupos <= 3)
        return QStringLiteral("DespesasDetalhadas%1%2.rpt").arg(qtdGrupos).arg(saltaPagina ? "_Salto" : "");
    if (order == Order::Cartao)
        return QStringLiteral("DespesasDetalhadasCartao.rpt");
    if (order == Order::Nome)
        return QStringLiteral("DespesasDetalhadasNome.rpt");
    return QStringLiteral("DespesasDetalhadas.rpt");
}

Outcome BuildReport(ReportKind kind, const ReportQuery& query, const BuildChoices& choices)
{
    const QString reportDb = ReportDatabasePath();
    Outcome outcome;
    try {
        // The query first: a statement gone or a query refused touches no table.
        db::Database source = kind == ReportKind::Portadores ? openIndex(db::Mode::ReadOnly)
                                                             : openStatement(StatementPath(query.statement),
                                                                             db::Mode::ReadOnly);
        Rows rows(source, query);
        QStringList rates;
        QHash<qint64, QString> industries;

        if (!QFileInfo::exists(reportDb))
            return failed(kind, 14, DescricaoErro(14));
        // Names and full card numbers: the owner's alone.
        QFile::setPermissions(reportDb, QFile::permissions(reportDb) &
                                            (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser));
        db::Database out = db::Database::open(reportDb, db::Key());
        out.begin();
        int rowsWritten = 0;
        std::optional<BuildError> error;
        try {
            for (const QString& t : tablesOf(kind))
                out.exec("DELETE FROM " + t);
            if (kind == ReportKind::Extrato) {
                rates = rateTexts(source);
                industries = industryNames();
            }
            if (!rows.next()) {
                out.commit();
                outcome.kind = Outcome::NoData;
                outcome.message = NoDataText(kind);
                return outcome;
            }
            switch (kind) {
            case ReportKind::Portadores:
                rowsWritten = walkPortadores(rows, out);
                break;
            case ReportKind::Extrato:
                rowsWritten = walkExtrato(rows, out, rates, industries);
                break;
            case ReportKind::Sumario:
                rowsWritten = walkSumario(rows, out, choices);
                break;
            case ReportKind::Despesas:
                rowsWritten = walkDespesas(rows, out, choices);
                break;
            }
        } catch (const BuildError& e) {
            error = e;
        } catch (const db::Error& e) {
            error = BuildError{e.code(), DescricaoErro(e.code())};
        }
        // What was written stays, a failure's partial rows included.
        try {
            out.commit();
        } catch (const db::Error& e) {
            if (!error)
                error = BuildError{e.code(), DescricaoErro(e.code())};
        }
        if (error)
            return failed(kind, error->number, error->description);
        outcome.rows = rowsWritten;
    } catch (const BuildError& e) {
        return failed(kind, e.number, e.description);
    } catch (const db::Error& e) {
        return failed(kind, e.code(), DescricaoErro(e.code()));
    }

    outcome.templateName = templateOf(kind, choices);
    const QString path = ReportFolderFile(outcome.templateName);
    if (!QFileInfo::exists(path))
        return failed(kind, kNoTemplate, DescricaoErro(kNoTemplate) + " (" + outcome.templateName + ")");
    if (const QString err = report::LoadTemplate(path, &outcome.report); !err.isEmpty())
        return failed(kind, kBadTemplate, DescricaoErro(kBadTemplate) + " " + err);
    outcome.kind = Outcome::Preview;
    outcome.title = ReportTitle(kind);
    outcome.reportDatabase = reportDb;
    if (kind == ReportKind::Portadores)
        outcome.params.insert(QStringLiteral("Titulo"), PortadoresTitulo(choices.status));
    return outcome;
}

} // namespace qor::reports
