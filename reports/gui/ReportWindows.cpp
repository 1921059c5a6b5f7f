#include "core/Router.h"
#include "core/gui/Host.h"
#include "reports/gui/WorkbookMembers.h"
#include "reports/gui/frmParametroTOV.h"

namespace qor::reports {

void RegisterReportsWindows(Router& router)
{
    InstallWorkbookHooks();
    router.add(WindowId::Report, [] { OpenReportWindow(DialogParent()); });
}

} // namespace qor::reports
