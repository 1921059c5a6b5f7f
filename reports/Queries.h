#pragma once
// The report queries of the window's choices: checks of the periods, balance and grouping
// levels, then one query value (SQL, bound values, statement) per ticked report.
#include "core/Amount.h"
#include "core/ReportQueries.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <optional>

namespace qor::reports {

enum class GroupField { None, Companhia, CentroCusto, NomeCartao, Industria };
enum class Order { None, Nome, Cartao };
enum class StatusFilter { None, Ativos, Cancelados, Todos };
enum class Comparison { None, Menor, Maior, Igual };

inline const QString kEmptyDate = QStringLiteral("__/__/____");

// Everything of the window that a query depends on.
struct QueryChoices {
    QString statement; // current file name
    bool cartoes = false, sumario = false, despesas = false, extrato = false;
    bool valoresEmAtraso = false; // on a statement that is no LW statement it runs the summary

    // Value lists of the ticked items.
    QVariantList nomes, numCartoes, matriculas, industrias, companhias;
    QStringList centros;          // cost-centre codes
    QVariantList companhiasTodas; // numbers of the unticked companies (card holders, none ticked)

    // Period boxes as they read ("__/__/____" when empty), day first.
    QString renovacaoIni = kEmptyDate, renovacaoFim = kEmptyDate;
    QString cancelamentoIni = kEmptyDate, cancelamentoFim = kEmptyDate;

    QString saldo;
    Comparison comparison = Comparison::Maior;
    bool positivo = true;

    StatusFilter status = StatusFilter::None;
    Order order = Order::None;

    // Level k (0-2) is held by this frame (the first selected in the frames' order).
    std::array<GroupField, 3> levels{GroupField::None, GroupField::None, GroupField::None};
    int qtdGrupos = 0;             // frames ticked
    bool nomeCartaoTicked = false; // the "Nome/Cartão" frame's box

    QVariantList excecoes; // exception industries left out of the detailed expenses (not LW)
};

// A refusal: the message, its style and title (empty: the application's title) and the control
// that takes the focus (empty: none).
struct Refusal {
    QString text;
    int style = 0;
    QString title;
    QString focus;
    bool refused() const { return !text.isEmpty(); }
};

struct BuiltQueries {
    std::optional<core::ReportQuery> portadores, sumario, despesas, despesasLW, extrato;
    std::array<QString, 3> sortColumns; // sort column of each level
};

// Runs the checks and builds the queries of the ticked reports. A refusal builds nothing.
Refusal BuildQueries(const QueryChoices& c, BuiltQueries* out);

// A period box: true when empty; otherwise *iso is the day ("yyyy-MM-dd") or empty when the box
// holds no real date.
bool PeriodEmpty(const QString& box);
QString PeriodDay(const QString& box);

// The balance box: the empty text and the amount without its sign, or the message that refuses it.
QString ParseBalance(const QString& text, core::Amount* amount, bool* focus);

} // namespace qor::reports
