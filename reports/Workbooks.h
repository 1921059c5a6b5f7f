#pragma once
// The report workbooks: the control-account summary of a statement or of an account-summary
// group, the overdue balances, the spending summary and the detailed expenses of an LW statement.
// Each reads one database, read-only and row by row, and writes its workbook through the shared
// frame; nothing is written before a first row is found. Never throws.
#include "core/ReportQueries.h"
#include "reports/SelectionTexts.h"
#include "reports/Session.h"
#include "reports/WorkbookFrame.h"

#include <optional>

namespace qor::reports {

// The ticked values of the report window's lists that the LW statement workbooks filter by.
struct LwChoices {
    QStringList names;         // lstNome texts
    QStringList cards;         // lstNumCartao texts
    QStringList centres;       // lstCc codes
    QStringList registrations; // lstMatricula texts
    QVariantList companies;    // lstCompanhia numbers
};

// "Sumário por Centro de Custo" of the statement `file` (a name of the import folder): its
// account-summary rows in reais, narrowed to `accounts` when any.
WorkbookOutcome CentroCustoWorkbook(const QString& file, const QStringList& accounts,
                                    const WorkbookOptions& options = {});
// The same sheet from the index database for the account-summary group of `selection`: the
// group's company (all companies when it has none) and month and year of import, any currency.
WorkbookOutcome CentroCustoGeralWorkbook(const Selection& selection, const QStringList& accounts,
                                         const WorkbookOptions& options = {});
// The items of lstCc for the group's company: one per stored account ("acct-acct", data 0, 1, ...
// in the database's order). Nothing on success, or the message to show.
std::optional<WorkbookOutcome> ControlAccountItems(const Selection& selection, FilterItems* items,
                                                   const WorkbookOptions& options = {});

// "Valores em atraso - Sintético" of the LW statement `file`.
WorkbookOutcome ValoresEmAtrasoWorkbook(const QString& file, const LwChoices& choices,
                                        const WorkbookOptions& options = {});
// "Sumário de gastos - Sintético" of the LW statement `file`; its currency letter narrows the rows.
WorkbookOutcome SumarioGastosWorkbook(const QString& file, const LwChoices& choices,
                                      const WorkbookOptions& options = {});
// "Despesas detalhadas": the report window's LW detailed-expense query run as it is on `file`.
WorkbookOutcome DespesasDetalhadasWorkbook(const QString& file, const core::ReportQuery& query,
                                           const WorkbookOptions& options = {});

// The frames, for the tests and the benchmark.
const WorkbookFrame& CentroCustoFrame();
const WorkbookFrame& ValoresEmAtrasoFrame();
const WorkbookFrame& SumarioGastosFrame();
const WorkbookFrame& DespesasDetalhadasFrame();

// A detailed expense is a payment when its trimmed, upper-cased description holds one of the
// payment texts.
bool IsPayment(const QString& description);

} // namespace qor::reports
