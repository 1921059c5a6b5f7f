#include "export/gui/ExportWindows.h"

#include "core/Router.h"
#include "export/gui/ExportWizard.h"
#include "import/AutoExport.h"

namespace qor::exporting {

void RegisterExportWindows(core::Router& router)
{
    router.add(core::WindowId::ExportLayouts, [](const QVariant& again) { ExportWizard::open(again.toBool()); });
}

void InstallWindowAutomaticExport()
{
    import::SetAutomaticExport([] { ExportWizard::open(false)->ExportNow();
});
} // namespace qor::exporting

} // namespace qor::exporting
