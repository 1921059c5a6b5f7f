#include "import/gui/ImportWindows.h"

#include "core/Router.h"
#include "import/gui/frmImport.h"
#include "import/gui/frmImportLW.h"

namespace qor {

void RegisterImportWindows(Router& router)
{
    router.add(WindowId::Import, [] { frmImport::showWindow(); });
    router.add(WindowId::ImportLW, [] { frmImportLW::showWindow(); });
}

} // namespace qor
