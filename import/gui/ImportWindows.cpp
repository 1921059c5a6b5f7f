/*
 * Binds the two import window ids to functions that show their wizards, so the router can open
 * either one.
 */
#include "import/gui/ImportWindows.h"

#include "core/Router.h"
#include "import/gui/frmImport.h"
#include "import/gui/frmImportLW.h"

namespace qor::import {

void RegisterImportWindows(core::Router& router)
{
    router.add(core::WindowId::Import, [] { frmImport::showWindow(); });
    router.add(core::WindowId::ImportLW, [] { frmImportLW::showWindow(); });
}

} // namespace qor::import
