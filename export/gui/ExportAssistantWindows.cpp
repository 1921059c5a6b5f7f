/*
 * Ties the export assistant's window id to the window itself: the router's argument is unpacked as
 * a ReportSelection and handed on to frmExport.
 */
#include "export/gui/ExportAssistantWindows.h"

#include "core/Router.h"
#include "export/gui/frmExport.h"

namespace qor::exporting {

void OpenExportAssistant(const ReportSelection& selection)
{
    frmExport::showWindow(selection);
}

void RegisterExportAssistant(core::Router& router)
{
    router.add(core::WindowId::ExportAssistant, [](const QVariant& argument) {
        OpenExportAssistant(core::Payload<ReportSelection>(core::WindowId::ExportAssistant, argument));
    });
}

} // namespace qor::exporting
