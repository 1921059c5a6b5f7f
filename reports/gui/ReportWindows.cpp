/*
 * Registers the report window's opener; the dialog parent is looked up at each opening.
 */
#include "core/Router.h"
#include "core/gui/Host.h"
#include "reports/gui/frmParametroTOV.h"

namespace qor::reports {

void RegisterReportsWindows(core::Router& router)
{
    router.add(core::WindowId::Report, [] { OpenReportWindow(core::DialogParent()); });
}

} // namespace qor::reports
