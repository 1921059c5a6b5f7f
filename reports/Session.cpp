/*
 * Copies the current statement choice out of the application's session into one value, and turns
 * file names into full paths: statements against the import directory, report files against the
 * report folder.
 */
#include "reports/Session.h"

#include "core/Config.h"
#include "core/Globals.h"
#include "core/Session.h"
#include "core/SetupFolders.h"
#include "platform/paths/Paths.h"

namespace qor::reports {

Selection CurrentSelection()
{
    return {core::session().statementFile(), core::session().statementIsLW(), core::session().statementGroup()};
}

QString StatementPath(const QString& file)
{
    return paths::resolve(core::config().importDirectory(), file);
}

QString ReportFolderFile(const QString& name)
{
    return paths::resolve(core::relatoriosFolder(), name);
}

QString ReportDatabasePath()
{
    return ReportFolderFile(core::kReportDatabase);
}

} // namespace qor::reports
