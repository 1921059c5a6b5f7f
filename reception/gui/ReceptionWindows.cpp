#include "core/Router.h"
#include "core/gui/Host.h"
#include "reception/Backup.h"
#include "reception/Cycles.h"
#include "reception/ReceptionRun.h"
#include "reception/gui/Reception.h"

namespace qor::reception {

void RegisterReceptionWindows(Router& router)
{
    router.add(WindowId::Reception, [] { OpenReception(DialogParent()); });
    router.add(WindowId::ReceptionLW, [] { OpenReceptionLW(DialogParent()); });
    router.add(WindowId::Backup, [] { RunBackup(); });
    router.add(WindowId::CycleImport, [] { ImportaTabelaCiclos(false); });
    integration().openImportWizard = [] { qor::router().open(WindowId::Import); };
    integration().openSettings = [] { qor::router().open(WindowId::Settings); };
}

} // namespace qor::reception
