#include "reports/Session.h"

#include "core/Globals.h"
#include "core/Session.h"
#include "core/SetupFolders.h"
#include "platform/paths/Paths.h"

namespace qor::reports {

Selection CurrentSelection()
{
    return {session().statementFile(), session().statementIsLW(), session().statementGroup()};
}

QString StatementPath(const QString& file)
{
    return paths::resolve(gstrImportDirectory, file);
}

QString ReportFolderFile(const QString& name)
{
    return paths::app("\\RELATORIOS\\" + name);
}

QString ReportDatabasePath()
{
    return ReportFolderFile(kReportDatabase);
}

} // namespace qor::reports
