#include "export/gui/ExportWindows.h"

#include "core/Router.h"
#include "export/gui/ExportWizard.h"
#include "import/AutoExport.h"

namespace qor::exporting {

void RegisterExportWindows(Router& router)
{
    router.add(WindowId::ExportLayouts, [](const QVariant& again) { ExportWizard::open(again.toBool()); });
}

void InstallWindowAutomaticExport()
{
    SetAutomaticExport([] { ExportWizard::open(false)->ExportNow(); });
}

} // namespace qor::exporting
