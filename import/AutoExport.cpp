/*
 * Keeps one replaceable callback and runs it on a freshly imported statement when the
 * configuration asks for it.
 */
#include "import/AutoExport.h"

#include "core/Config.h"
#include "core/Session.h"
#include "platform/failure/Failure.h"
#include "platform/ui/Ui.h"

namespace qor::import {

namespace {
AutomaticExport& registered()
{
    // Built on first use, so registering does not depend on the order of static initialisation.
    static AutomaticExport fn;
    return fn;
}
} // namespace

void SetAutomaticExport(AutomaticExport exportNow)
{
    registered() = std::move(exportNow);
}

void ExportNowHook()
{
    if (registered())
        registered()();
}

void ExportAfterImport(const QString& database)
{
    try {
        if (core::config().exportaAuto()) {
            // Must come before the hook, since the callback takes no argument.
            core::session().setStatementFile(database);
            ExportNowHook();
        }
    } catch (const std::exception& e) {
        ui::MsgBox(QStringLiteral("A importação foi concluída, mas a exportação automática falhou:\r\n") +
                       FormatFailure(e, FailureLayout::TextNumber),
                   ui::Exclamation);
    }
}

} // namespace qor::import
