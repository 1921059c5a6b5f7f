/*
 * Finds a statement's database by resolving its name against the configured import directory.
 */
#include "export/AssistantRequest.h"

#include "core/Config.h"
#include "platform/paths/Paths.h"

namespace qor::exporting {

QString StatementDatabasePath(const QString& statement)
{
    return paths::resolve(core::config().importDirectory(), statement);
}

} // namespace qor::exporting
