#pragma once
// The import subsystem's windows in the router: the import wizard and the LW import wizard.
#include "core/Router.h"

namespace qor::import {

void RegisterImportWindows(core::Router& router);

} // namespace qor::import
