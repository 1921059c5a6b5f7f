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

ProgressTicker::ProgressTicker(const AssistantProgress& progress, qint64 maximum)
    : progress_(progress), maximum_(maximum)
{
    if (progress_)
        progress_(0, maximum_);
    next_ = maximum_ > 0 ? (maximum_ + 99) / 100 : 1;
}

void ProgressTicker::report()
{
    if (progress_)
        progress_(value_, maximum_);
    if (maximum_ <= 0) {
        next_ = value_ + 1;
        return;
    }
    // The first value of the next whole percentage.
    const qint64 percent = value_ * 100 / maximum_ + 1;
    next_ = std::max(value_ + 1, (percent * maximum_ + 99) / 100);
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
