#pragma once
// The import subsystem's windows in the router: the import wizard and the LW import wizard.
namespace qor {

class Router;

void RegisterImportWindows(Router& router);

} // namespace qor
