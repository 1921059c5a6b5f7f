#pragma once
// Every subsystem's windows registered with the router and the import's automatic export, as the
// program puts them together; the program's window tests use the same wiring.
#include "core/Router.h"
#include "export/ExportRoutines.h"
#include "export/gui/ExportAssistantWindows.h"
#include "export/gui/ExportWindows.h"
#include "export/gui/ExportWizard.h"
#include "history/gui/HistoryWindows.h"
#include "import/gui/ImportWindows.h"
#include "masterdata/gui/MasterDataWindows.h"
#include "reception/gui/Reception.h"
#include "reports/gui/frmParametroTOV.h"
#include "shell/gui/ShellWindows.h"

namespace qor::app {

inline void RegisterProgramWindows(core::Router& router)
{
    shell::RegisterShellWindows(router);
    import::RegisterImportWindows(router);
    history::RegisterHistoryWindows(router);
    masterdata::RegisterMasterdataWindows(router);
    reception::RegisterReceptionWindows(router);
    reports::RegisterReportsWindows(router);
    exporting::RegisterExportAssistant(router);
    exporting::RegisterExportWindows(router);
}

// The windows and the one automatic export after a TF or LW import: the stored default layout,
// whatever an open export window holds, run with the export window shown.
inline void InstallProgram(core::Router& router)
{
    RegisterProgramWindows(router);
    exporting::ExportWizard::InstallAutomaticExport();
}

} // namespace qor::app
