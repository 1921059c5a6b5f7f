/*
 * Ties the ExportLayouts window id to ExportWizard::open, unpacking the router's QVariant argument
 * into the bool it takes.
 */
#include "export/gui/ExportWindows.h"

#include "core/Router.h"
#include "export/gui/ExportWizard.h"

namespace qor::exporting {

void RegisterExportWindows(core::Router& router)
{
    router.add(core::WindowId::ExportLayouts, [](const QVariant& again) {
        ExportWizard::open(core::Payload<bool>(core::WindowId::ExportLayouts, again));
    });
}

} // namespace qor::exporting
