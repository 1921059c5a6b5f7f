#include "import/gui/ImportWindows.h"

#include "core/Router.h"
#include "import/gui/frmImport.h"

namespace qor {

void RegisterImportWindows(Router& router)
{
    router.add(WindowId::Import, [] { frmImport::showWindow(); });
}

} // namespace qor
