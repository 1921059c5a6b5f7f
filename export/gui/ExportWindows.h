#pragma once
// The export windows' openers, and the automatic export through the export window.
#include "core/Router.h"

namespace qor::exporting {

// Registers the export window (WindowId::ExportLayouts; argument: export the statement again).
void RegisterExportWindows(core::Router& router);

// The automatic export after an import loads and shows the export window with the default
// layout and runs its export (inside the import's run).
void InstallWindowAutomaticExport();

} // namespace qor::exporting
