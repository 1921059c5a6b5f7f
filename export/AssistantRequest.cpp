#include "export/AssistantRequest.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "export/AssistantValues.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Ui.h"

#include <QFileInfo>

namespace qor::exporting {

QString StatementDatabasePath(const QString& statement)
{
    return paths::resolve(core::config().importDirectory(), statement);
}

QString RefreshConfiguration()
{
    if (core::config().reload().failure)
        return DatabaseFailureText(QFileInfo(core::indexDbPath()).fileName());
    return {};
}

} // namespace qor::exporting
