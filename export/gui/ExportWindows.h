#pragma once
// The export window's opener.
#include "core/Router.h"

namespace qor::exporting {

// Registers the export window (WindowId::ExportLayouts; argument: export the statement again).
void RegisterExportWindows(core::Router& router);

} // namespace qor::exporting
