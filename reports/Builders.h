#pragma once
// The four previewed reports: each builder runs its query value, writes the rows of the report
// tables in one transaction of the report database and hands back what to preview, or the notice
// to show.
#include "core/ReportQueries.h"
#include "platform/report/Template.h"
#include "reports/Queries.h"

namespace qor::reports {

enum class ReportKind { Portadores, Extrato, Sumario, Despesas };

// The window's choices a builder reads besides its query.
struct BuildChoices {
    StatusFilter status = StatusFilter::None; // card holders: the title
    std::array<GroupField, 3> levels{GroupField::None, GroupField::None, GroupField::None};
    int qtdGrupos = 0;
    bool saltaPagina = false;
    Order order = Order::None;
};

struct Outcome {
    enum Kind { Preview, NoData, Failed };
    Kind kind = Failed;
    QString message; // the notice of NoData and Failed, as shown
    int rows = 0;    // rows written into the report's main table
    // What to preview.
    report::Template report;
    QString templateName;
    QString title;
    report::ParamValues params;
    QString reportDatabase;
};

// Runs one report: the query on its database (the index database for the card holders, the
// statement it names otherwise), the report database's tables emptied and filled, the template
// read. Never throws.
Outcome BuildReport(ReportKind kind, const core::ReportQuery& query, const BuildChoices& choices);

// Preview window titles, notices and templates.
QString ReportTitle(ReportKind kind);
QString NoDataText(ReportKind kind);
QString FailureHead(ReportKind kind);
QString PortadoresTitulo(StatusFilter status);
QString SumarioTemplate(int qtdGrupos, bool saltaPagina);
QString DespesasTemplate(int qtdGrupos, bool saltaPagina, Order order);
// "Sumário de Gastos: Erro ..." CR and the failure: "n : description", or for a failure of the
// database engine "description (SQLite n)".
QString FailureNotice(ReportKind kind, const Failure& f);

// Codes of the industries marked as exceptions in the index database (left out of the detailed
// expenses). Empty text, or the failure line.
QString ExceptionIndustries(QVariantList* codes);

// Own failure numbers.
inline constexpr int kNoTemplate = 20507;  // the template file is missing
inline constexpr int kBadTemplate = 20525; // the template does not read

} // namespace qor::reports
