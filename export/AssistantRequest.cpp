#include "export/AssistantRequest.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "export/AssistantValues.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Ui.h"

#include <QFileInfo>

namespace qor::exporting {

QVariant ReportTypesToVariant(const ReportTypes& t)
{
    return QVariantMap{{QStringLiteral("cardHolders"), t.cardHolders},
                       {QStringLiteral("summary"), t.summary},
                       {QStringLiteral("statement"), t.statement},
                       {QStringLiteral("detailedExpenses"), t.detailedExpenses}};
}

ReportTypes ReportTypesFromVariant(const QVariant& value)
{
    const QVariantMap m = value.toMap();
    ReportTypes t;
    t.cardHolders = m.value(QStringLiteral("cardHolders")).toBool();
    t.summary = m.value(QStringLiteral("summary")).toBool();
    t.statement = m.value(QStringLiteral("statement")).toBool();
    t.detailedExpenses = m.value(QStringLiteral("detailedExpenses")).toBool();
    return t;
}

QString StatementDatabasePath(const QString& statement)
{
    return paths::resolve(core::gstrImportDirectory, statement);
}

QString RefreshConfiguration()
{
    if (core::ReadConfig().failure)
        return DatabaseFailureText(QFileInfo(core::indexDbPath()).fileName());
    return {};
}

} // namespace qor::exporting
