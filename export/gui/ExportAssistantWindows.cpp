#include "export/gui/ExportAssistantWindows.h"

#include "core/Router.h"
#include "export/gui/frmExport.h"

namespace qor::exporting {

void OpenExportAssistant(const ReportTypes& ticked)
{
    frmExport::showWindow(ticked);
}

void RegisterExportAssistant(core::Router& router)
{
    router.add(core::WindowId::ExportAssistant,
               [](const QVariant& argument) { OpenExportAssistant(ReportTypesFromVariant(argument)); });
}

} // namespace qor::exporting
