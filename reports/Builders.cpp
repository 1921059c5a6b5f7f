#include "reports/Builders.h"

#include "core/Amount.h"
#include "core/Databases.h"
#include "core/TextHelpers.h"
#include "reports/Amounts.h"
#include "reports/Session.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

namespace qor::reports {

namespace {

[[noreturn]] void invalidNull(const QString& field)
{
    throw Failure(Failure::kInvalidNull, core::DescricaoErro(Failure::kInvalidNull) + " (" + field + ")");
}

[[noreturn]] void mismatch(const QString& field, const QVariant& v)
{
    throw ConversionError("Tipos incompatíveis: \"" + v.toString() + "\" (" + field + ").");
}

bool isEmpty(const QVariant& v)
{
    return !v.isValid() || v.isNull() || v.toString().isEmpty();
}

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// A column of the report's query, found by name once.
struct Col {
    int i;
    const char* name;
};

using Type = db::Statement::Type;

// A stored value of a row, kept without a QVariant (whose texts cost an allocation per value): its
// type and number, or its UTF-8 bytes, whose room is kept from row to row.
struct Value {
    Type type = Type::Null;
    qint64 integer = 0;
    double real = 0;
    std::string bytes; // Text and Blob

    // As the database layer reads it.
    QVariant variant() const
    {
        switch (type) {
        case Type::Integer:
            return QVariant(integer);
        case Type::Real:
            return QVariant(real);
        case Type::Text:
            return QVariant(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
        case Type::Blob:
            return QVariant(QByteArray(bytes.data(), qsizetype(bytes.size())));
        case Type::Null:
            break;
        }
        return {};
    }
    // A text that reads the same as bytes and as a QString.
    bool asciiText() const { return type == Type::Text && core::IsAscii(bytes); }
};

// The comparison of the values as QVariants.
bool same(const Value& a, const Value& b)
{
    if (a.type == b.type) {
        switch (a.type) {
        case Type::Null:
            return true;
        case Type::Integer:
            return a.integer == b.integer;
        case Type::Text:
        case Type::Blob:
            if (a.bytes == b.bytes)
                return true;
            if (a.type == Type::Blob || (core::IsAscii(a.bytes) && core::IsAscii(b.bytes)))
                return false;
            break;
        case Type::Real:
            break;
        }
    }
    return a.variant() == b.variant();
}

using Row = std::vector<Value>;

// The rows of a query, streamed; the row before the current one is kept (runs end on a change).
class Rows {
public:
    Rows(db::Database& source, const core::ReportQuery& q) : stmt_(source.prepareSingle(q.sql))
    {
        stmt_.bindAll(q.values);
        buf_[0].resize(size_t(stmt_.columnCount()));
        buf_[1].resize(size_t(stmt_.columnCount()));
    }
    Col col(const char* name) const
    {
        const int i = stmt_.columnIndex(QString::fromLatin1(name));
        if (i < 0)
            throw Failure(Failure::kItemNotFound,
                          core::DescricaoErro(Failure::kItemNotFound) + " (" + QString::fromLatin1(name) + ")");
        return {i, name};
    }
    bool next()
    {
        if (!stmt_.step())
            return false;
        cur_ = 1 - cur_;
        Row& row = buf_[cur_];
        for (int i = 0; i < int(row.size()); ++i) {
            Value& v = row[size_t(i)];
            v.type = stmt_.columnType(i);
            switch (v.type) {
            case Type::Integer:
                v.integer = stmt_.columnInt64(i);
                break;
            case Type::Real:
                v.real = stmt_.column(i).toDouble();
                break;
            case Type::Text:
                v.bytes.assign(stmt_.columnUtf8(i));
                break;
            case Type::Blob: {
                const QByteArray b = stmt_.column(i).toByteArray();
                v.bytes.assign(b.constData(), size_t(b.size()));
                break;
            }
            case Type::Null:
                break;
            }
        }
        return true;
    }
    const Row& row() const { return buf_[cur_]; }
    const Row& previous() const { return buf_[1 - cur_]; }

private:
    db::Statement stmt_;
    Row buf_[2];
    int cur_ = 1;
};

// The sign a value gives, its ASCII bytes read without a text of their own. With `sqlText` an
// apostrophe counts as a blank, as in core::SqlTexto.
core::Sign signOf(const Value& v, bool sqlText)
{
    if (!v.asciiText()) {
        const QVariant value = v.variant();
        return core::SignOf(sqlText ? core::SqlTexto(value) : core::TextoDoValor(value));
    }
    std::string_view t = v.bytes;
    const auto blank = [](char c) { return c == '\'' || c == ' ' || (c >= '\t' && c <= '\r'); };
    while (sqlText && !t.empty() && blank(t.front()))
        t.remove_prefix(1);
    while (sqlText && !t.empty() && blank(t.back()))
        t.remove_suffix(1);
    return core::SignOf(t);
}

// Reads of one row.
class Fields {
public:
    void on(const Row& row) { row_ = &row; }
    const Value& at(Col c) const { return (*row_)[size_t(c.i)]; }
    QVariant value(Col c) const { return at(c).variant(); }
    bool empty(Col c) const
    {
        const Value& v = at(c);
        return v.type == Type::Null || ((v.type == Type::Text || v.type == Type::Blob) && v.bytes.empty());
    }
    // A text with every apostrophe a blank; empty gives "".
    QString text(Col c) const { return core::SqlTexto(value(c)); }
    // A text as it is stored.
    QString raw(Col c) const { return core::TextoDoValor(value(c)); }
    // A text that must be there.
    QString need(Col c) const
    {
        check(c);
        return core::SqlTexto(value(c));
    }
    // Throws when the value is Null.
    void check(Col c) const
    {
        if (at(c).type == Type::Null)
            invalidNull(QString::fromLatin1(c.name));
    }
    qint64 number(Col c) const
    {
        const Value& stored = at(c);
        if (stored.type == Type::Integer)
            return stored.integer;
        const QVariant v = stored.variant();
        if (isNull(v))
            invalidNull(QString::fromLatin1(c.name));
        if (v.typeId() == QMetaType::Double && v.toDouble() == qint64(v.toDouble()))
            return qint64(v.toDouble());
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            mismatch(QString::fromLatin1(c.name), v);
        return n;
    }
    // The value as read, or `fallback` when empty.
    QVariant orValue(Col c, const QVariant& fallback) const { return empty(c) ? fallback : value(c); }
    // A signed amount of a sign field (apostrophes as blanks) and a cents field; both must be there.
    core::Amount signedCents(Col sign, Col amount) const
    {
        check(sign);
        return core::Amount::fromSigned(signOf(at(sign), true), number(amount));
    }
    // The same of the sign as stored.
    core::Amount signedRaw(Col sign, Col amount) const
    {
        return core::Amount::fromSigned(signOf(at(sign), false), number(amount));
    }
    // A day as "yyyy-MM-dd"; empty gives Null.
    QVariant day(Col c) const
    {
        std::string_view iso;
        if (isoDay(c, &iso))
            return QString::fromLatin1(iso.data(), qsizetype(iso.size()));
        const QVariant v = value(c);
        if (isEmpty(v))
            return {};
        if (v.typeId() == QMetaType::QString) {
            const QString t = v.toString();
            if (t.size() >= 10 && t[4] == '-' && t[7] == '-' && (t.size() == 10 || t[10] == ' ' || t[10] == 'T')) {
                bool y = false, m = false, d = false;
                const QDate date(t.left(4).toInt(&y), t.mid(5, 2).toInt(&m), t.mid(8, 2).toInt(&d));
                if (y && m && d && date.isValid())
                    return t.left(10);
            }
        }
        try {
            return core::LeData(v).date().toString(QStringLiteral("yyyy-MM-dd"));
        } catch (const ConversionError&) {
            mismatch(QString::fromLatin1(c.name), v);
        }
    }
    // The stored form "yyyy-mm-dd[ hh:mm:ss]" of a valid day in ASCII digits, without a parse per
    // row: its first ten bytes in *day.
    bool isoDay(Col c, std::string_view* day) const
    {
        const Value& v = at(c);
        if (v.type != Type::Text)
            return false;
        const std::string_view t = v.bytes;
        if (t.size() < 10 || t[4] != '-' || t[7] != '-' || (t.size() > 10 && t[10] != ' ' && t[10] != 'T'))
            return false;
        int n[3] = {0, 0, 0};
        const int from[3] = {0, 5, 8}, to[3] = {4, 7, 10};
        for (int k = 0; k < 3; ++k)
            for (int i = from[k]; i < to[k]; ++i) {
                if (t[size_t(i)] < '0' || t[size_t(i)] > '9')
                    return false;
                n[k] = n[k] * 10 + (t[size_t(i)] - '0');
            }
        if (!QDate::isValid(n[0], n[1], n[2]))
            return false;
        *day = t.substr(0, 10);
        return true;
    }

private:
    const Row* row_ = nullptr;
};

// A prepared insert bound value by value; the typed binds bind what the QVariant ones would, without
// a QVariant for a number or an ASCII text.
class Insert {
public:
    Insert(db::Database& out, const QString& table, const QStringList& columns)
        : stmt_(out.prepare(insertText(table, columns))), room_(size_t(columns.size()))
    {
    }
    Insert& operator<<(const QVariant& v)
    {
        stmt_.bind(++n_, v);
        return *this;
    }
    Insert& operator<<(const QString& v)
    {
        stmt_.bindText(++n_, v);
        return *this;
    }
    // The value as stored (<< of its QVariant).
    Insert& stored(const Value& v)
    {
        if (v.type == Type::Integer)
            stmt_.bindInt64(++n_, v.integer);
        else if (v.asciiText())
            utf8(v.bytes);
        else
            *this << v.variant();
        return *this;
    }
    // core::SqlTexto of the value (apostrophes as blanks), or core::TextoDoValor with `asStored`.
    Insert& text(const Value& v, bool asStored = false)
    {
        if (v.type == Type::Integer) {
            std::string& r = room();
            r = std::to_string(v.integer);
            utf8(r);
        } else if (v.asciiText() && (asStored || v.bytes.find('\'') == std::string::npos)) {
            utf8(v.bytes);
        } else if (v.asciiText()) {
            std::string& r = room();
            r = v.bytes;
            std::replace(r.begin(), r.end(), '\'', ' ');
            utf8(r);
        } else {
            *this << (asStored ? core::TextoDoValor(v.variant()) : core::SqlTexto(v.variant()));
        }
        return *this;
    }
    // UTF-8 bytes that stay unchanged until the row is run.
    Insert& utf8(std::string_view bytes)
    {
        // A null pointer would bind Null.
        stmt_.bindUtf8(++n_, bytes.data() ? bytes : std::string_view(""));
        return *this;
    }
    Insert& utf8(const QByteArray& bytes) { return utf8(std::string_view(bytes.constData(), size_t(bytes.size()))); }
    // The plain text of an amount, or of a rate in thousandths.
    Insert& amount(core::Amount a) { return plainUnits(a.cents(), 2); }
    Insert& thousandths(qint64 rate) { return plainUnits(rate, 3); }
    void run()
    {
        stmt_.step();
        stmt_.reset();
        n_ = 0;
    }

private:
    Insert& plainUnits(qint64 units, int decimals)
    {
        std::string& r = room();
        r.clear();
        core::AppendPlainUnits(r, units, decimals, ",");
        return utf8(r);
    }
    // The next parameter's own bytes, kept until the row is run.
    std::string& room() { return room_[size_t(n_)]; }
    static QString insertText(const QString& table, const QStringList& columns)
    {
        QStringList quoted, marks;
        for (const QString& c : columns) {
            quoted << '"' + c + '"';
            marks << QStringLiteral("?");
        }
        return "INSERT INTO " + table + " (" + quoted.join(QStringLiteral(", ")) + ") VALUES (" +
               marks.join(QStringLiteral(", ")) + ")";
    }
    db::Statement stmt_;
    std::vector<std::string> room_;
    int n_ = 0;
};

QVariant nullIfEmpty(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// "####-######-#####" for a card number of fifteen digits; anything else as it is.
QString maskedCard(const QString& card)
{
    if (card.size() != 15)
        return card;
    for (const QChar ch : card)
        if (!ch.isDigit())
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
    core::Amount creditR, debitR, creditUSD, debitUSD;

    void add(const Fields& f, const TransactionCols& t)
    {
        if (f.empty(t.currency))
            return;
        const qint64 currency = f.number(t.currency);
        const core::Sign s = signOf(f.at(t.sign), false);
        if ((currency != 0 && currency != 1) || s == core::Sign::Zero)
            return;
        const bool credit = s == core::Sign::Minus;
        core::Amount& target = currency == 0 ? (credit ? creditR : debitR) : (credit ? creditUSD : debitUSD);
        target += core::Amount::fromSigned(s, f.number(t.amount));
    }
};

// The five balances: sign and amount columns.
struct BalanceCols {
    Col sign[5], amount[5];
    explicit BalanceCols(const Rows& r)
        : sign{r.col("EMP_SinalSaldoConvR"), r.col("EMP_SinalSaldoAntR"), r.col("EMP_SinalSaldoPagarR"),
               r.col("EMP_SinalSaldoAntUSD"), r.col("EMP_SinalSaldoPagarUSD")},
          amount{r.col("EMP_SaldoUSDConvR"), r.col("EMP_SaldoAntR"), r.col("EMP_SaldoPagarR"), r.col("EMP_SaldoAntUSD"),
                 r.col("EMP_SaldoPagarUSD")}
    {
    }
    enum { ConvR, AntR, PagarR, AntUSD, PagarUSD };
    core::Amount value(const Fields& f, int which) const { return f.signedCents(sign[which], amount[which]); }
};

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

int walkPortadores(Rows& rows, db::Database& out)
{
    const Col status = rows.col("Status"), renewal = rows.col("CMR_DtRenovacao"), company = rows.col("CMR_NumComp"),
              principal = rows.col("CMR_NumCartaoPrinc"), centre = rows.col("CMR_CentroDeCusto"),
              card = rows.col("CMR_NumCartaoGasto"), holder = rows.col("CMR_NomePortador"),
              employee = rows.col("CMR_RegFunc"), cancelled = rows.col("CMR_DtCancelamento"),
              flag = rows.col("CMR_Cancel");
    Fields f;
    Insert ins(out, "PortadoresCartao", kPortadoresColumns);
    auto number = [&f](Col c) { return f.empty(c) ? QVariant() : QVariant(f.number(c)); };
    int n = 0;
    do {
        f.on(rows.row());
        const bool cancel = !f.empty(flag) && f.value(flag).toLongLong() != 0;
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

const QStringList kBalancePairs = {"EMP_SinalSaldoConvR",  "EMP_SaldoUSDConvR",    "EMP_SinalSaldoAntR",
                                   "EMP_SaldoAntR",        "EMP_SinalSaldoPagarR", "EMP_SaldoPagarR",
                                   "EMP_SinalSaldoAntUSD", "EMP_SaldoAntUSD",      "EMP_SinalSaldoPagarUSD",
                                   "EMP_SaldoPagarUSD"};

const QStringList kExtratoContaColumns =
    QStringList{"CMR_NumCartaoGasto", "CMR_NumCartaoPrinc", "CMR_CentroDeCusto", "TRA_CodMoeda",   "CMR_NomePortador",
                "TRA_SinalTransa",    "TRA_ValTransa",      "TRA_IndGasto",      "TRA_DescTransa", "EMP_TxConvUSDpR"} +
    kBalancePairs + QStringList{"TRA_DtTransa", "EMP_DtVenc",     "EMP_NumComp",      "EMP_NomeComp", "CreditosR",
                                "DebitosUSD",   "DebitoPeriodoR", "DebitoPeriodoUSD", "TotalPagar",   "USDConvertido"};

const QStringList kExtratoDetailColumns =
    QStringList{"CMR_NumCartaoGasto", "CMR_NumCartaoPrinc", "CMR_CentroDeCusto", "TRA_CodMoeda",   "CMR_NomePortador",
                "TRA_SinalTransa",    "TRA_ValTransa",      "TRA_IndGasto",      "TRA_DescTransa", "EMP_TxConvUSDpR"} +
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

QHash<qint64, QString> industryNames()
{
    db::Database index = core::openIndex(db::Mode::ReadOnly);
    QHash<qint64, QString> names;
    db::Statement s = index.prepare("SELECT Codigo, Descricao FROM TOV_Industria");
    while (s.step())
        names.insert(s.column(0).toLongLong(), s.column(1).toString());
    return names;
}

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
    auto dates = [&](QVariant* transaction, QVariant* dueDay) {
        *dueDay = f.day(due);
        if (dueDay->isNull())
            invalidNull(QStringLiteral("EMP_DtVenc"));
        *transaction = f.day(date);
        if (transaction->isNull())
            *transaction = *dueDay;
    };
    const QString plus = QStringLiteral("+"), zero = QStringLiteral("0");

    Sums sums;
    int runs = 0;
    // Writes the run whose last row `f` is on.
    auto writeRun = [&] {
        const core::Amount convR = b.value(f, BalanceCols::ConvR);
        const core::Amount pagarR = b.value(f, BalanceCols::PagarR);
        QVariant transactionDay, dueDay;
        dates(&transactionDay, &dueDay);
        conta << f.value(card) << f.value(principal) << f.raw(centre) << f.orValue(t.currency, 0) << f.need(holder)
              << (f.empty(t.sign) ? plus : f.text(t.sign)) << f.orValue(t.amount, 0) << f.orValue(industryCode, 0)
              << (f.empty(description) ? zero : f.text(description))
              << (isEmpty(f.value(rate)) ? QString() : Grouped(f.number(rate)));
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
    QHash<qint64, QByteArray> industryTexts;
    for (auto it = industries.begin(); it != industries.end(); ++it)
        industryTexts.insert(it.key(), it.value().isEmpty() ? zeroUtf8 : core::SqlTexto(it.value()).toUtf8());
    std::vector<QByteArray> rateTexts;
    for (const QString& r : rates)
        rateTexts.push_back(r.toUtf8());

    bool first = true;
    do {
        if (!first) {
            // A run ends when the holder or the card changes (names compared exactly).
            const Row& prev = rows.previous();
            const Row& row = rows.row();
            if (!same(prev[size_t(holder.i)], row[size_t(holder.i)]) ||
                !same(prev[size_t(card.i)], row[size_t(card.i)])) {
                f.on(prev);
                writeRun();
                sums = {};
            }
        }
        first = false;
        f.on(rows.row());
        f.check(holder);
        sums.add(f, t);
        const qint64 key = f.empty(industryCode) ? 0 : f.number(industryCode);
        const auto industry = industryTexts.constFind(key);
        const bool noSign = f.empty(t.sign);
        // The stored days as they are, when both are valid; else as the reads make them.
        std::string_view dueIso, dayIso;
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
        if (noSign)
            detail << plus << zero;
        else
            detail.text(f.at(t.sign), true).amount(f.signedRaw(t.sign, t.amount));
        detail.utf8(industry == industryTexts.cend() ? zeroUtf8 : *industry);
        if (f.empty(description))
            detail << zero;
        else
            detail.text(f.at(description));
        detail.text(f.at(rate), true);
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

int walkSumario(Rows& rows, db::Database& out, const BuildChoices& c)
{
    const Col due = rows.col("EMP_DtVenc"), company = rows.col("EMP_NumComp"), companyName = rows.col("EMP_NomeComp"),
              centre = rows.col("CMR_CentroDeCusto"), card = rows.col("CMR_NumCartaoGasto"),
              holder = rows.col("CMR_NomePortador"), industry = rows.col("TRA_IndGasto");
    const TransactionCols t(rows);
    const BalanceCols b(rows);
    Fields f;
    Insert ins(out, "SumarioGastos", kSumarioColumns);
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
    auto takeBalances = [&] {
        antR += b.value(f, BalanceCols::AntR);
        pagarR += b.value(f, BalanceCols::PagarR);
        antUSD += b.value(f, BalanceCols::AntUSD);
        pagarUSD += b.value(f, BalanceCols::PagarUSD);
    };
    auto writeRun = [&](bool last) {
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
        for (const Col* g : groups)
            ins << (g ? f.need(*g) : QString());
        for (const QString& n : names)
            ins << n;
        ins.run();
        ++runs;
    };

    Value balanceCard;
    bool haveBalanceCard = false, first = true;
    do {
        const Value& current = rows.row()[size_t(card.i)];
        f.on(rows.row());
        if (!first && !same(current, rows.previous()[size_t(card.i)])) {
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
    const QByteArray nameTexts[3] = {names[0].toUtf8(), names[1].toUtf8(), names[2].toUtf8()};
    const std::string_view zero = "0,00";
    std::string amount;
    int n = 0;
    do {
        f.on(rows.row());
        // A card member without transactions has no line of its own.
        if (f.empty(t.sign))
            continue;
        amount.clear();
        core::AppendPlainUnits(amount, f.signedRaw(t.sign, t.amount).cents(), 2, ",");
        const bool reais = !f.empty(t.currency) && f.number(t.currency) == 0;
        ins.stored(f.at(company)).text(f.at(companyName)).text(f.at(centre), true).stored(f.at(card));
        ins.text(f.at(holder)).stored(f.at(t.currency)).stored(f.at(industry)).text(f.at(employee));
        if (std::string_view iso; f.isoDay(date, &iso))
            ins.utf8(iso);
        else
            ins << f.day(date);
        ins.text(f.at(t.sign)).utf8(amount).text(f.at(description));
        for (int k = 0; k < 3; ++k) {
            if (c.levels[k] == GroupField::None)
                ins.utf8(std::string_view(""));
            else
                ins << core::SqlTexto(groupValue(c.levels[k]));
        }
        for (const QByteArray& name : nameTexts)
            ins.utf8(name);
        ins.utf8(reais ? std::string_view(amount) : zero).utf8(reais ? zero : std::string_view(amount));
        ins.text(f.at(centreName));
        if (reais)
            ins.utf8(std::string_view(""));
        else
            ins.thousandths(f.number(rate));
        ins.run();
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

Outcome failed(ReportKind kind, const Failure& f)
{
    Outcome o;
    o.kind = Outcome::Failed;
    o.message = FailureNotice(kind, f);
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

QString FailureNotice(ReportKind kind, const Failure& f)
{
    return FailureHead(kind) + '\r' + FormatFailure(f, FailureLayout::NumberColonText);
}

QString ExceptionIndustries(QVariantList* codes)
{
    codes->clear();
    try {
        db::Database index = core::openIndex(db::Mode::ReadOnly);
        db::Statement s = index.prepare("SELECT Codigo FROM TOV_Industria WHERE Excecao <> 0");
        while (s.step())
            codes->push_back(s.column(0));
    } catch (const db::Error& e) {
        return FormatFailure(e, FailureLayout::NumberColonText);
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

Outcome BuildReport(ReportKind kind, const core::ReportQuery& query, const BuildChoices& choices)
{
    const QString reportDb = ReportDatabasePath();
    Outcome outcome;
    try {
        // The query first: a statement gone or a query refused touches no table.
        db::Database source = kind == ReportKind::Portadores
                                  ? core::openIndex(db::Mode::ReadOnly)
                                  : core::openStatement(StatementPath(query.statement), db::Mode::ReadOnly);
        Rows rows(source, query);
        QStringList rates;
        QHash<qint64, QString> industries;

        if (!QFileInfo::exists(reportDb))
            return failed(kind, db::Error::engine(SQLITE_CANTOPEN, {}));
        // Names and full card numbers: the owner's alone.
        QFile::setPermissions(reportDb, QFile::permissions(reportDb) & (QFile::ReadOwner | QFile::WriteOwner |
                                                                        QFile::ReadUser | QFile::WriteUser));
        db::Database out = db::Database::open(reportDb, db::Key());
        out.begin();
        int rowsWritten = 0;
        std::optional<Failure> error;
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
        } catch (const Failure& e) {
            error = e;
        }
        // What was written stays, a failure's partial rows included.
        try {
            out.commit();
        } catch (const db::Error& e) {
            if (!error)
                error = e;
        }
        if (error)
            return failed(kind, *error);
        outcome.rows = rowsWritten;
    } catch (const Failure& e) {
        return failed(kind, e);
    }

    outcome.templateName = templateOf(kind, choices);
    const QString path = ReportFolderFile(outcome.templateName);
    if (!QFileInfo::exists(path))
        return failed(kind, Failure(kNoTemplate, core::DescricaoErro(kNoTemplate) + " (" + outcome.templateName + ")"));
    if (const QString err = report::LoadTemplate(path, &outcome.report); !err.isEmpty())
        return failed(kind, Failure(kBadTemplate, core::DescricaoErro(kBadTemplate) + " " + err));
    outcome.kind = Outcome::Preview;
    outcome.title = ReportTitle(kind);
    outcome.reportDatabase = reportDb;
    if (kind == ReportKind::Portadores)
        outcome.params.insert(QStringLiteral("Titulo"), PortadoresTitulo(choices.status));
    return outcome;
}

} // namespace qor::reports
