/*
 * Builds export requests from a stored layout and the configuration row, and starts runs with
 * them. Both starts go through DefaultExportRequest into ExportNow and differ in the statement:
 * the automatic one takes the selected statement, the unattended one searches the import folder
 * for the oldest with work left. The automatic start works only once InstallAutomaticExport has
 * registered it with the import.
 */
#include "export/ExportRoutines.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/Session.h"
#include "export/ExportFailure.h"
#include "export/Layout.h"
#include "import/AutoExport.h"
#include "import/StatementNames.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <algorithm>
#include <limits>

namespace qor::exporting {

ExportRequest RequestForLayout(const QString& layoutName, const QString& statement)
{
    ExportRequest r;
    r.statement = statement;
    db::Database index = core::openIndex(db::Mode::ReadOnly);
    const Layout layout = ReadLayout(index, layoutName);
    // With no such layout, its name, file name and formats stay at their defaults, while the
    // folder and schedule are still filled in.
    if (layout.found) {
        r.layout = layout.name;
        r.fileName = layout.fileName;
        r.dateFormat = DateFormatIndex(layout.dateFormat);
        r.currencyFormat = CurrencyFormatIndex(layout.currencyFormat);
    }
    if (const core::ConfigRow& cfg = core::config().row(); cfg.exists()) {
        r.folder = cfg.text("cfg_exp_storage_directory");
        r.scheduleKind = cfg.text("cfg_exp_type");
        r.hour = cfg.text("cfg_exp_time");
        if (r.scheduleKind == QLatin1String("weekly") || r.scheduleKind == QLatin1String("monthly")) {
            bool ok = true;
            // NULL gives 0 and text that is no number gives -1; CheckExportSchedule refuses both
            // for a weekly or monthly export. " 5 " gives 5.
            r.period = cfg.isNull("cfg_exp_period") ? 0 : cfg.text("cfg_exp_period").trimmed().toInt(&ok);
            if (!ok)
                r.period = -1;
        }
    }
    return r;
}

ExportRequest DefaultExportRequest(const QString& statement)
{
    QString name;
    {
        // The block closes this connection before RequestForLayout opens its own.
        db::Database index = core::openIndex(db::Mode::ReadOnly);
        name = DefaultLayoutName(index);
    }
    return RequestForLayout(name, statement);
}

void RunAutomaticExport()
{
    ExportNow(DefaultExportRequest(core::gstrArquivoSelecionado()));
}

void InstallAutomaticExport()
{
    import::SetAutomaticExport(&RunAutomaticExport);
}

QString OldestStatementToExport(const QString& importDir)
{
    if (importDir.isEmpty())
        return {};
    struct Candidate {
        int sequence;
        QString name;
    };
    QVector<Candidate> candidates;
    for (const QString& name : paths::listFiles(importDir, {QStringLiteral("*.DAT")})) {
        const auto parsed = import::parseStatementName(name);
        if (parsed)
            candidates.push_back({parsed->sequence, name});
    }
    // Files of equal sequence keep the order of the listing.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.sequence < b.sequence; });
    for (const Candidate& c : candidates) {
        try {
            db::Database st = core::openStatement(QDir(importDir).filePath(c.name), db::Mode::ReadOnly);
            // The same conditions as the planner's selection without re-export; if they drift
            // apart, a statement could be picked that then has nothing to export. No matching row
            // gives an invalid value.
            const QVariant any =
                st.scalar("SELECT 1 FROM (CMR_CardMember INNER JOIN TRA_Transacao"
                          " ON CMR_CardMember.CMR_NumCartaoGasto = TRA_Transacao.TRA_NumCartaoGasto)"
                          " INNER JOIN EMP_Empresa ON TRA_Transacao.TRA_NumCartaoGasto = EMP_Empresa.EMP_NumCartaoPrinc"
                          " WHERE TRA_Transacao.TRA_IndGasto NOT IN (11, 13, 14) AND TRA_Transacao.TRA_ValTransa <> 0"
                          " AND TRA_Transacao.TRA_CodMoeda IN (0, 1) AND TRA_Transacao.TRA_Export = 0 LIMIT 1");
            if (any.isValid())
                return c.name;
        } catch (const std::exception&) {
            // Not a statement this installation can read: the next one.
        }
    }
    return {};
}

int RunUnattendedExport()
{
    // Held by this local until the function returns, so it covers the whole run.
    const auto busy = core::StartRun();
    if (!busy)
        return 1;
    ExportRequest request;
    // ExportNow shows its own failures; those from building the request have to be shown here.
    try {
        request = DefaultExportRequest(OldestStatementToExport(core::config().importDirectory()));
    } catch (const std::exception& e) {
        ui::MsgBox(QStringLiteral("Erro ao Salvar Arquivo [SaveFile].\r\n") +
                       FormatFailure(AsFailure(e), FailureLayout::NumberDashText),
                   ui::Critical);
        return 1;
    }
    // Set before the run starts, since it lets an empty statement name pass as an empty run,
    // selects the scheduler's row and leaves out the closing message.
    request.unattended = true;
    const ExportResult r = ExportNow(request);
    return r.status == ExportStatus::Completed || r.status == ExportStatus::Empty ? 0 : 1;
}

} // namespace qor::exporting
