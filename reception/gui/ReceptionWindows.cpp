/*
 * Binds four window ids to the calls that serve them, so code holding only the router and an id
 * can start each one.
 */
#include "core/Router.h"
#include "core/gui/Host.h"
#include "reception/Backup.h"
#include "reception/Cycles.h"
#include "reception/ReceptionRun.h"
#include "reception/gui/Reception.h"

namespace qor::reception {

void RegisterReceptionWindows(core::Router& router)
{
    // The parent is looked up when the window is opened, not at registration.
    router.add(core::WindowId::Reception, [] { OpenReception(core::DialogParent()); });
    router.add(core::WindowId::ReceptionLW, [] { OpenReceptionLW(core::DialogParent()); });
    router.add(core::WindowId::Backup, [] { RunBackup(); });
    router.add(core::WindowId::CycleImport, [] { ImportaTabelaCiclos(false); });
}

} // namespace qor::reception
