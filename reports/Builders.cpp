/*
 * Runs a report from query to preview. BuildReport opens the source database, prepares the query,
 * empties the report's tables and lets the walker of its kind fill them in one transaction, then
 * looks up the template and loads it. The source comes first and the template last: a refused
 * query leaves the old rows alone, while a missing template is found with the new rows already
 * committed. The text functions give titles, notices and template names from the kind and the
 * window's choices, and a failed build's message comes from FailureNotice whichever step raised
 * it.
 */
#include "reports/Builders.h"

#include "core/Databases.h"
#include "reports/BuildTables.h"
#include "reports/Session.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <optional>
#include <sqlite3.h>

namespace qor::reports {

namespace {

QString templateOf(ReportKind kind, const BuildChoices& c)
{
    // No default label, so a compiler that checks enum switches can point out a new kind left
    // without a case. The empty return below serves only a value outside the enum.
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

// Starts from a fresh Outcome, so a title, template or row count gathered before the failure does
// not reach the caller.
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
// The name used inside the no-data and failure notices. ReportTitle words the window title
// separately, so renaming a report means changing both.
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

// Clears the list first, so codes of an earlier call do not survive. Codes are appended as they
// are read: a failure halfway leaves those read so far in the list, and only the returned text
// tells that it is incomplete. An industry whose Excecao is NULL is not listed, because NULL <> 0
// is not true in SQL.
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

// Two groups with saltaPagina set give SumarioGastos2_Salto.rpt. Outside 1 to 3 the plain template
// is taken and saltaPagina has no effect.
QString SumarioTemplate(int qtdGrupos, bool saltaPagina)
{
    if (qtdGrupos < 1 || qtdGrupos > 3)
        return QStringLiteral("SumarioGastos.rpt");
    return QStringLiteral("SumarioGastos%1%2.rpt").arg(qtdGrupos).arg(saltaPagina ? "_Salto" : "");
}

// The group count outranks the order: 2 groups, saltaPagina and Order::Nome give
// DespesasDetalhadas2_Salto.rpt, while 0 groups with the same choices give
// DespesasDetalhadasNome.rpt.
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
    // Both connections are local to this block, so they are closed before the template is looked
    // up.
    try {
        // The query first: a statement gone or a query refused touches no table.
        // Both connections live and die in this call on one thread: no engine mutex per call.
        db::Database source =
            kind == ReportKind::Portadores
                ? core::openIndex(db::Mode::ReadOnly)
                : core::openStatement(StatementPath(query.statement), db::Mode::ReadOnly, db::Threads::One);
        build::Rows rows(source, query);
        QStringList rates;
        QHash<qint64, QString> industries;

        // A missing report database ends here as the engine's cannot-open failure, before
        // permissions or tables are touched.
        if (!QFileInfo::exists(reportDb))
            return failed(kind, db::Error::engine(SQLITE_CANTOPEN, {}));
        // Names and full card numbers: the owner's alone.
        QFile::setPermissions(reportDb, QFile::permissions(reportDb) & (QFile::ReadOwner | QFile::WriteOwner |
                                                                        QFile::ReadUser | QFile::WriteUser));
        db::Database out = db::Database::open(reportDb, db::Key(), db::Mode::ReadWrite, db::Database::kBusyTimeoutMs,
                                              db::Threads::One);
        out.begin();
        int rowsWritten = 0;
        std::optional<Failure> error;
        try {
            for (const QString& t : build::tablesOf(kind))
                out.exec("DELETE FROM " + t);
            // Read after the tables were emptied: a failure in either lookup still ends in the
            // commit below and leaves the tables empty.
            if (kind == ReportKind::Extrato) {
                rates = build::rateTexts(source);
                industries = build::industryNames();
            }
            // Puts the query on its first row, where the walkers start; another step before the
            // switch would lose that row.
            if (!rows.next()) {
                // Commits the emptied tables, so rows of an earlier run do not stay behind a
                // report without data.
                out.commit();
                outcome.kind = Outcome::NoData;
                outcome.message = NoDataText(kind);
                return outcome;
            }
            switch (kind) {
            case ReportKind::Portadores:
                rowsWritten = build::walkPortadores(rows, out);
                break;
            case ReportKind::Extrato:
                rowsWritten = build::walkExtrato(rows, out, rates, industries);
                break;
            case ReportKind::Sumario:
                rowsWritten = build::walkSumario(rows, out, choices);
                break;
            case ReportKind::Despesas:
                rowsWritten = build::walkDespesas(rows, out, choices);
                break;
            }
        } catch (const Failure& e) {
            error = e;
        }
        // What was written stays, a failure's partial rows included.
        try {
            out.commit();
        } catch (const db::Error& e) {
            // The first failure wins: one raised while filling is reported even when the commit
            // fails as well.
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
    // Until this point the kind holds its default, Failed; Preview is set only once the template
    // has loaded.
    outcome.kind = Outcome::Preview;
    outcome.title = ReportTitle(kind);
    outcome.reportDatabase = reportDb;
    if (kind == ReportKind::Portadores)
        outcome.params.insert(QStringLiteral("Titulo"), PortadoresTitulo(choices.status));
    return outcome;
}

} // namespace qor::reports
