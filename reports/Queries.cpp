/*
 * Turns the window's choices into SQL with bound values, or into a refusal to show. BuildQueries
 * checks the periods, collects the filters into one Where that the chosen reports share, and gives
 * each report its fixed SELECT, its sort order and any condition of its own. Filter values travel
 * as parameters in the order of their question marks, so condition text and value list must grow
 * together. The result is built aside and handed over at the end: a refusal on the way leaves the
 * caller an empty BuiltQueries.
 */
#include "reports/Queries.h"

#include "platform/db/Collation.h"
#include "platform/ui/Ui.h"
#include "reports/Mode.h"

#include <QDate>
#include <QRegularExpression>

namespace qor::reports {

namespace {

// "Table.Column" items get their column as the result's name, so readers find every field by
// name whatever the engine would call it.
QString selectList(const QStringList& columns)
{
    // EMP_Empresa.EMP_DtVenc becomes "EMP_Empresa.EMP_DtVenc AS EMP_DtVenc"; a name without a dot
    // passes unchanged.
    QStringList out;
    for (const QString& c : columns) {
        const int dot = c.indexOf('.');
        out << (dot < 0 ? c : c + QStringLiteral(" AS ") + c.mid(dot + 1));
    }
    return out.join(QStringLiteral(", "));
}

// A card counts as cancelled by date or by flag. Without coalesce, a card with neither would make
// this NULL, its NOT would be NULL too, and the filter for active cards would drop it. The outer
// parentheses let that NOT cover both halves.
const QString kCancelado = QStringLiteral("(CMR_DtCancelamento IS NOT NULL OR coalesce(CMR_Cancel, 0) <> 0)");

const QString& portadoresSelect()
{
    // Status is computed here under an alias that the ORDER BY in BuildQueries sorts on, so within
    // a company Ativo comes before Cancelado.
    static const QString s =
        "SELECT iif(" + kCancelado + ", 'Cancelado', 'Ativo') AS Status, " +
        selectList({"CMR_DtRenovacao", "CMR_DtGeracao", "CMR_NumComp", "CMR_NumCartaoPrinc", "CMR_CentroDeCusto",
                    "CMR_NumCartaoGasto", "CMR_NomePortador", "CMR_RegFunc", "CMR_DtCancelamento", "CMR_Cancel"}) +
        " FROM Vidariziz";
    return s;
}

// Used by sumarioSelect and extratoSelect alike, so a column added here reaches both queries.
const QStringList kBalances = {
    "EMP_Empresa.EMP_TxConvUSDpR",        "EMP_Empresa.EMP_SinalSaldoConvR",  "EMP_Empresa.EMP_SaldoUSDConvR",
    "EMP_Empresa.EMP_SinalSaldoAntR",     "EMP_Empresa.EMP_SaldoAntR",        "EMP_Empresa.EMP_SinalSaldoPagarR",
    "EMP_Empresa.EMP_SaldoPagarR",        "EMP_Empresa.EMP_SinalSaldoAntUSD", "EMP_Empresa.EMP_SaldoAntUSD",
    "EMP_Empresa.EMP_SinalSaldoPagarUSD", "EMP_Empresa.EMP_SaldoPagarUSD"};

// The LEFT JOIN keeps a card member without transactions as one row whose TRA_ columns are NULL;
// the INNER JOIN drops a member whose card has no EMP_Empresa row. kExpenseJoin is made from this
// text at start-up, so this definition must stay above it.
const QString kCardJoin =
    QStringLiteral(" FROM CMR_CardMember LEFT JOIN TRA_Transacao ON CMR_CardMember.CMR_NumCartaoGasto = "
                   "TRA_Transacao.TRA_NumCartaoGasto INNER JOIN EMP_Empresa ON CMR_CardMember.CMR_NumCartaoGasto = "
                   "EMP_Empresa.EMP_NumCartaoPrinc");

// The cost centre's description joins on company and code; card members without one keep
// their rows.
const QString kExpenseJoin =
    kCardJoin + QStringLiteral(" LEFT JOIN CCO_CentroCusto ON CCO_CentroCusto.CCO_NumComp = "
                               "CMR_CardMember.CMR_NumComp AND CCO_CentroCusto.CCO_CentroDeCusto = "
                               "CMR_CardMember.CMR_CentroDeCusto");

const QString& sumarioSelect()
{
    static const QString s =
        "SELECT " +
        selectList(QStringList{"EMP_Empresa.EMP_DtVenc", "EMP_Empresa.EMP_NumComp", "EMP_Empresa.EMP_NomeComp",
                               "CMR_CardMember.CMR_CentroDeCusto", "CMR_CardMember.CMR_NumCartaoGasto",
                               "CMR_CardMember.CMR_NomePortador", "TRA_Transacao.TRA_CodMoeda",
                               "TRA_Transacao.TRA_SinalTransa", "TRA_Transacao.TRA_ValTransa",
                               "TRA_Transacao.TRA_IndGasto", "TRA_Transacao.TRA_DescTransa"} +
                   kBalances) +
        kCardJoin;
    return s;
}

const QStringList kExpenseColumns = {
    "EMP_Empresa.EMP_NumComp",           "EMP_Empresa.EMP_NomeComp",        "CMR_CardMember.CMR_CentroDeCusto",
    "CMR_CardMember.CMR_NumCartaoGasto", "CMR_CardMember.CMR_NomePortador", "TRA_Transacao.TRA_CodMoeda",
    "TRA_Transacao.TRA_DtTransa",        "TRA_Transacao.TRA_SinalTransa",   "TRA_Transacao.TRA_ValTransa",
    "TRA_Transacao.TRA_IndGasto",        "CMR_CardMember.CMR_RegFunc",      "TRA_Transacao.TRA_DescTransa",
    "CCO_CentroCusto.CCO_DescricaoCCO",  "EMP_Empresa.EMP_TxConvUSDpR"};

const QString& despesasSelect()
{
    static const QString s =
        "SELECT " + selectList(QStringList{"TRA_Transacao.TraDataVencimento"} + kExpenseColumns) + kExpenseJoin;
    return s;
}

// Keeps the table names, because this one list feeds both the SELECT and the GROUP BY of the LW
// query and the two have to agree.
QStringList lwExpenseColumns()
{
    return QStringList{"TRA_Transacao.TraDataVencimento", "TRA_Transacao.Transaction_Number"} + kExpenseColumns;
}

const QString& despesasLwSelect()
{
    static const QString s = "SELECT " + selectList(lwExpenseColumns()) + kExpenseJoin;
    return s;
}

// Groups on each selected column without any aggregate, so rows equal in all of them,
// Transaction_Number included, come out once, as with SELECT DISTINCT.
const QString& despesasLwGroup()
{
    static const QString s = " GROUP BY " + lwExpenseColumns().join(QStringLiteral(", "));
    return s;
}

const QString& extratoSelect()
{
    static const QString s =
        "SELECT " +
        selectList(QStringList{"CMR_CardMember.CMR_RegFunc", "CMR_CardMember.CMR_NumCartaoGasto",
                               "CMR_CardMember.CMR_NumCartaoPrinc", "CMR_CardMember.CMR_CentroDeCusto",
                               "TRA_Transacao.TRA_CodMoeda", "CMR_CardMember.CMR_NomePortador",
                               "TRA_Transacao.TRA_SinalTransa", "TRA_Transacao.TRA_ValTransa",
                               "TRA_Transacao.TRA_IndGasto", "TRA_Transacao.TRA_DescTransa"} +
                   kBalances +
                   QStringList{"TRA_Transacao.TRA_DtTransa", "EMP_Empresa.EMP_DtVenc", "EMP_Empresa.EMP_NumComp",
                               "EMP_Empresa.EMP_NomeComp"}) +
        kCardJoin;
    return s;
}

// The WHERE clause as it grows: condition texts and their values in order.
struct Where {
    // Values stand in the order of the question marks in the conditions. A condition with two
    // marks, such as a period, brings both values in the same add call.
    QStringList conditions;
    db::Params values;

    void add(const QString& condition, const db::Params& v = {})
    {
        conditions << condition;
        values += v;
    }
    // The list is bound as one JSON value, so its length does not change the number of bindings.
    void addList(const QString& column, const QVariantList& list) { add(db::InList(column), {db::JsonList(list)}); }
    QString text() const
    {
        return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }
};

Refusal plain(const QString& text, const QString& focus = {})
{
    return {text, ui::OKOnly, {}, focus};
}

Refusal groupOrder(const QString& text)
{
    return {text, ui::Exclamation, {}, {}};
}

const QString kSequence = QStringLiteral("Ordenação de grupos incorreta, siga a sequencia [1,2,3]");

// Compares the group count with the levels that have a sort column. No level filled refuses 1 or
// more, the first alone refuses 2 or more, and the first two refuse 3: {EMP_NumComp, empty, empty}
// with g = 2 gets the sequence notice. A gap, such as a lone second level, passes here and is left
// to checkGroupsB.
Refusal checkGroupsA(const std::array<QString, 3>& s, int g)
{
    const bool f1 = !s[0].isEmpty(), f2 = !s[1].isEmpty(), f3 = !s[2].isEmpty();
    if (!f1 && !f2 && !f3 && g >= 1)
        return groupOrder(QStringLiteral("Ordenação de grupos incorreta, selecione no mínimo 1 grupo."));
    if (f1 && !f2 && !f3 && g >= 2)
        return groupOrder(kSequence);
    if (f1 && f2 && !f3 && g == 3)
        return groupOrder(kSequence);
    return {};
}

// Refuses gaps whatever the group count: a later level without the first, or the third without the
// second. {EMP_NumComp, empty, TRA_IndGasto} fails on the second half of the test.
Refusal checkGroupsB(const std::array<QString, 3>& s)
{
    if (((!s[1].isEmpty() || !s[2].isEmpty()) && s[0].isEmpty()) || (!s[2].isEmpty() && s[1].isEmpty()))
        return groupOrder(kSequence);
    return {};
}

// Holders' names are ordered as Portuguese readers order them.
QString namesCollated(QString order)
{
    // The optional group catches the name with or without its table, and \1 puts back whichever
    // was found, so the COLLATE lands right after the column and before the next comma.
    static const QRegularExpression name(QStringLiteral("\\b((CMR_CardMember\\.)?CMR_NomePortador)\\b"));
    return order.replace(name, QStringLiteral("\\1 COLLATE ") + QLatin1String(db::kNamesCollation));
}

// " ORDER BY " and the filled sortColumns as the levels give them.
QString slotOrder(const std::array<QString, 3>& s)
{
    // Expects at least one filled level. A gap yields broken text, for instance " ORDER BY ,
    // CMR_CentroDeCusto, " for a lone second level, so callers must run checkGroupsB before the
    // text goes into a query.
    const bool f1 = !s[0].isEmpty(), f2 = !s[1].isEmpty(), f3 = !s[2].isEmpty();
    if (f1 && !f2 && !f3)
        return " ORDER BY " + s[0];
    if (f1 && f2 && !f3)
        return " ORDER BY " + s[0] + ", " + s[1];
    return " ORDER BY " + s[0] + ", " + s[1] + ", " + s[2];
}

bool anySlot(const std::array<QString, 3>& s)
{
    return !s[0].isEmpty() || !s[1].isEmpty() || !s[2].isEmpty();
}

QString summaryColumn(GroupField f)
{
    switch (f) {
    case GroupField::Companhia:
        return QStringLiteral("EMP_NumComp");
    case GroupField::CentroCusto:
        return QStringLiteral("CMR_CentroDeCusto");
    case GroupField::NomeCartao:
        return QStringLiteral("CMR_NumCartaoGasto");
    case GroupField::Industria:
        return QStringLiteral("TRA_IndGasto");
    case GroupField::None:
        break;
    }
    return {};
}

// NomeCartao needs an order to become a column pair. With Order::None it gives an empty text, so
// the level counts as unfilled and the group checks may refuse it.
QString expenseColumn(GroupField f, Order order)
{
    if (f != GroupField::NomeCartao)
        return summaryColumn(f);
    if (order == Order::Cartao)
        return QStringLiteral("CMR_NumCartaoGasto, TRA_CodMoeda");
    if (order == Order::Nome)
        return QStringLiteral("CMR_NomePortador, TRA_CodMoeda");
    return {};
}

} // namespace

// Empty means blank or equal to kEmptyDate. A half-filled box counts as filled and is refused
// later, when PeriodDay finds no date in it.
bool PeriodEmpty(const QString& box)
{
    return box.trimmed() == kEmptyDate || box.trimmed().isEmpty();
}

// 05/03/2024 gives 2024-03-05. 5/3/2024 misses the layout and 31/02/2024 is no calendar day, so
// both give an empty text. The fixed-width, year-first form makes text comparison follow date
// order, which the period checks and the BETWEEN conditions rely on.
QString PeriodDay(const QString& box)
{
    static const QRegularExpression layout(QStringLiteral(R"(^(\d{2})/(\d{2})/(\d{4})$)"));
    const auto m = layout.match(box.trimmed());
    if (!m.hasMatch())
        return {};
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Turns the typed balance into unsigned cents: 1.234,56 and -1.234,56 both give 123456, as the
// sign compared in the query comes from c.positivo. Focus is asked for on bad characters or an
// oversized number, not on the notice about decimals.
QString ParseBalance(const QString& text, core::Amount* amount, bool* focus)
{
    *focus = false;
    QString t = text.trimmed();
    if (t.startsWith('-'))
        t.remove(0, 1);
    static const QRegularExpression allowed(QStringLiteral(R"(^[0-9.,]+$)"));
    // Plain digits or dot-parted groups of three, then a dot or comma and exactly two digits:
    // 1234,56, 1.234,56 and 1.234.56 pass; 1,234.56 and 12.34,56 do not. With two decimals
    // assured, dropping the separators below yields cents.
    static const QRegularExpression twoDecimals(QStringLiteral(R"(^(\d+|\d{1,3}(\.\d{3})+)[.,]\d{2}$)"));
    if (!allowed.match(t).hasMatch()) {
        *focus = true;
        return QStringLiteral("Saldo inválido.");
    }
    if (!twoDecimals.match(t).hasMatch())
        return QStringLiteral("Favor preencher o valor com duas(2) casas decimais!!");
    // Only digits are left by now, so the conversion can fail only on size. The amount is then
    // already set to zero, and the caller has to go by the returned text.
    bool ok = false;
    *amount = core::Amount::fromCents(QString(t).remove('.').remove(',').toLongLong(&ok));
    if (!ok) {
        *focus = true;
        return QStringLiteral("Saldo inválido.");
    }
    return {};
}

Refusal BuildQueries(const QueryChoices& c, BuiltQueries* out)
{
    *out = {};

    // Periods: a box filled alone, a box that holds no date, a start after its end.
    struct Box {
        const QString& text;
        const char* focus;
        const char* what;
    };
    // Start and end of a period sit side by side, the start at the even index. The pair loop and
    // the uses of days below depend on this: 0 and 1 are the renewal, 2 and 3 the cancellation.
    const Box boxes[4] = {{c.renovacaoIni, "TxtPerRenovacaoIni", "inicial de renovação"},
                          {c.renovacaoFim, "TxtPerRenovacaoFim", "final de renovação"},
                          {c.cancelamentoIni, "TxtPerCancelamentoIni", "inicial de cancelamento"},
                          {c.cancelamentoFim, "TxtPerCancelamentoFim", "final de cancelamento"}};
    for (int pair = 0; pair < 4; pair += 2) {
        const Box& ini = boxes[pair];
        const Box& fim = boxes[pair + 1];
        if (!PeriodEmpty(ini.text) && PeriodEmpty(fim.text))
            return plain(QStringLiteral("Periodo %1 vazio").arg(QString::fromUtf8(fim.what)), fim.focus);
        if (!PeriodEmpty(fim.text) && PeriodEmpty(ini.text))
            return plain(QStringLiteral("Periodo %1 vazio").arg(QString::fromUtf8(ini.what)), ini.focus);
    }
    QString days[4];
    // The loop above has refused half-filled pairs, so both days of a pair end up set or both
    // empty. That is why the code below tests only days[0] and days[2].
    for (int i = 0; i < 4; ++i) {
        if (PeriodEmpty(boxes[i].text))
            continue;
        days[i] = PeriodDay(boxes[i].text);
        if (days[i].isEmpty())
            return plain(QStringLiteral("Periodo %1 inválido").arg(QString::fromUtf8(boxes[i].what)), boxes[i].focus);
    }
    if (!days[0].isEmpty() && days[0] > days[1])
        return plain(QStringLiteral("Periodo inicial de renovação menor que final"), boxes[0].focus);
    if (!days[2].isEmpty() && days[2] > days[3])
        return plain(QStringLiteral("Periodo inicial de cancelamento menor que final"), boxes[2].focus);

    // Conditions, in the order the filters are read.
    Where w;
    // Names, card numbers and, further down, employee numbers all filter on CMR_ContaCliente.
    // Conditions are joined with AND, so ticks in two of these lists leave only what both contain.
    if (!c.nomes.isEmpty())
        w.addList(QStringLiteral("CMR_ContaCliente"), c.nomes);
    if (!c.numCartoes.isEmpty())
        w.addList(QStringLiteral("CMR_ContaCliente"), c.numCartoes);
    if (!c.centros.isEmpty())
        w.addList(QStringLiteral("CMR_CentroDeCusto"), QVariantList(c.centros.begin(), c.centros.end()));
    // Only the first ten characters, the day, are compared: with a time behind it, a value on the
    // last day would sort after the end and fall out. A NULL date matches no period.
    if (!days[0].isEmpty())
        w.add(QStringLiteral("substr(CMR_DtRenovacao, 1, 10) BETWEEN ? AND ?"), {days[0], days[1]});
    if (!days[2].isEmpty())
        w.add(QStringLiteral("substr(CMR_DtCancelamento, 1, 10) BETWEEN ? AND ?"), {days[2], days[3]});
    if (!c.saldo.trimmed().isEmpty()) {
        core::Amount balance;
        bool focus = false;
        const QString refused = ParseBalance(c.saldo, &balance, &focus);
        if (!refused.isEmpty())
            return plain(refused, focus ? QStringLiteral("TxtSaldo") : QString());
        const char* op = c.comparison == Comparison::Igual   ? "="
                         : c.comparison == Comparison::Maior ? ">"
                         : c.comparison == Comparison::Menor ? "<"
                                                             : nullptr;
        // Amount and sign are separate columns, so the cents are compared within one sign: 100,00
        // with Menor and positivo unset asks for EMP_SaldoPagarR < 10000 and the sign "-".
        if (op)
            w.add(QStringLiteral("EMP_SaldoPagarR %1 ? AND EMP_SinalSaldoPagarR = ?").arg(QLatin1String(op)),
                  {balance.cents(), c.positivo ? QStringLiteral("+") : QStringLiteral("-")});
        // Stands outside the test on op: a balance typed without a comparison adds this condition
        // alone.
        w.add(QStringLiteral("EMP_SaldoPagarR <> 0"));
    }
    if (!c.matriculas.isEmpty())
        w.addList(QStringLiteral("CMR_ContaCliente"), c.matriculas);
    if (!c.industrias.isEmpty())
        w.addList(QStringLiteral("TRA_IndGasto"), c.industrias);
    // Without ticked companies, companhiasTodas bounds the query only when the card-holder report
    // is asked for; otherwise no company condition is added.
    if (!c.companhias.isEmpty())
        w.addList(QStringLiteral("CMR_NumComp"), c.companhias);
    else if (c.cartoes)
        w.addList(QStringLiteral("CMR_NumComp"), c.companhiasTodas);

    BuiltQueries built;
    auto query = [&c](const QString& sql, const db::Params& values) {
        return core::ReportQuery{sql, values, c.statement};
    };

    if (c.cartoes) {
        if (c.status == StatusFilter::None)
            return {QStringLiteral("Selecione uma das opções abaixo."), ui::Exclamation, QStringLiteral("Vemla "), {}};
        // A copy, so the status condition stays out of the other reports' queries.
        Where s = w;
        if (c.status == StatusFilter::Ativos)
            s.add("NOT " + kCancelado);
        else if (c.status == StatusFilter::Cancelados)
            s.add(kCancelado);
        built.portadores =
            query(portadoresSelect() + s.text() +
                      namesCollated(" ORDER BY CMR_NumComp, Status, CMR_NomePortador, CMR_CentroDeCusto"),
                  s.values);
    }

    // The summary and the expenses write the same sortColumns, so each must fill them right before
    // its own checks. When both are built in one call, the caller receives those of the expenses.
    auto fillSlots = [&](bool expenses) {
        for (int k = 0; k < 3; ++k)
            built.sortColumns[k] = expenses ? expenseColumn(c.levels[k], c.order) : summaryColumn(c.levels[k]);
    };

    // valoresEmAtraso also needs the summary's query, but not for an _LW file; sumario builds it
    // for either.
    if (c.sumario || (c.valoresEmAtraso && !IsLwQueryFile(c.statement))) {
        fillSlots(false);
        if (Refusal r = checkGroupsA(built.sortColumns, c.qtdGrupos); r.refused())
            return r;
        // A card's rows stay adjacent (its run) and keep the file's order.
        const QString order = anySlot(built.sortColumns)
                                  ? slotOrder(built.sortColumns) + ", CMR_NumCartaoGasto, TRA_Transacao.TRA_Id"
                                  : QStringLiteral(" ORDER BY CMR_CardMember.CMR_NomePortador, EMP_NumComp, "
                                                   "CMR_NumCartaoGasto, TRA_Transacao.TRA_Id");
        if (Refusal r = checkGroupsB(built.sortColumns); r.refused())
            return r;
        built.sumario = query(sumarioSelect() + w.text() + namesCollated(order), w.values);
    }

    if (c.despesas) {
        // For an _LW file the exceptions are not filtered out here. In SQL a NULL industry passes
        // NOT IN while the list is empty but is dropped once the list holds a code, and this
        // includes card members without transactions.
        if (!IsLwQueryFile(c.statement))
            w.add(QStringLiteral("TRA_Transacao.TRA_IndGasto NOT IN (SELECT value FROM json_each(?))"),
                  {db::JsonList(c.excecoes)});
        fillSlots(true);
        if (Refusal r = checkGroupsA(built.sortColumns, c.qtdGrupos); r.refused())
            return r;
        QString order;
        if (anySlot(built.sortColumns))
            order = slotOrder(built.sortColumns);
        else if (c.order == Order::Cartao)
            order = QStringLiteral(" ORDER BY CMR_CardMember.CMR_NumCartaoGasto, TRA_Transacao.TRA_CodMoeda");
        else if (c.order == Order::Nome)
            order = QStringLiteral(" ORDER BY CMR_CardMember.CMR_NomePortador, TRA_Transacao.TRA_CodMoeda");
        // Adds the card as last sort key: level Companhia with Order::Nome sorts by EMP_NumComp,
        // CMR_NomePortador, TRA_CodMoeda. The leading comma fits because, with either of these
        // orders, the branches above have already produced an ORDER BY text.
        if (!c.nomeCartaoTicked && c.order == Order::Cartao)
            order += QStringLiteral(", CMR_NumCartaoGasto, TRA_CodMoeda");
        else if (!c.nomeCartaoTicked && c.order == Order::Nome)
            order += QStringLiteral(", CMR_NomePortador, TRA_CodMoeda");
        if (Refusal r = checkGroupsB(built.sortColumns); r.refused())
            return r;
        order = namesCollated(order);
        // TRA_Id settles the order of rows equal in the other keys. It is left out when there is
        // no ORDER BY, where the comma would run into the WHERE clause and break the statement.
        built.despesas =
            query(despesasSelect() + w.text() + order + (order.isEmpty() ? "" : ", TRA_Transacao.TRA_Id"), w.values);
        // The GROUP BY has to stand between WHERE and ORDER BY. TRA_Id is not among the grouped
        // columns and is not added as a key here.
        built.despesasLW = query(despesasLwSelect() + w.text() + despesasLwGroup() + order, w.values);
    }

    if (c.extrato) {
        // Levels and group count play no part in this report. With neither order chosen the text
        // stays empty and the rows come in whatever order the engine yields.
        QString order;
        if (c.order == Order::Cartao)
            order = QStringLiteral(" ORDER BY CMR_CardMember.CMR_NumCartaoGasto, CMR_CardMember.CMR_NumCartaoPrinc, "
                                   "TRA_Transacao.TRA_CodMoeda, CMR_CardMember.CMR_CentroDeCusto, "
                                   "TRA_Transacao.TRA_DtTransa, TRA_Transacao.TRA_Id");
        else if (c.order == Order::Nome)
            order = QStringLiteral(" ORDER BY CMR_CardMember.CMR_NomePortador, CMR_CardMember.CMR_NumCartaoGasto, "
                                   "CMR_CardMember.CMR_NumCartaoPrinc, TRA_Transacao.TRA_CodMoeda, "
                                   "CMR_CardMember.CMR_CentroDeCusto, TRA_Transacao.TRA_DtTransa, "
                                   "TRA_Transacao.TRA_Id");
        built.extrato = query(extratoSelect() + w.text() + namesCollated(order), w.values);
    }

    *out = built;
    return {};
}

} // namespace qor::reports
