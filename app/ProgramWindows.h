#pragma once
// Every subsystem's windows registered with the router, as the program puts them together; the
// program's window tests use the same wiring.
#include "core/Router.h"
#include "export/gui/ExportAssistantWindows.h"
#include "export/gui/ExportWindows.h"
#include "history/gui/HistoryWindows.h"
#include "import/gui/ImportWindows.h"
#include "masterdata/gui/MasterDataWindows.h"
#include "reception/gui/Reception.h"
#include "reports/gui/frmParametroTOV.h"
#include "shell/gui/ShellWindows.h"

#include <QCheckBox>

namespace qor::app {

inline void RegisterProgramWindows(core::Router& router)
{
    shell::RegisterShellWindows(router);
    import::RegisterImportWindows(router);
    history::RegisterHistoryWindows(router);
    masterdata::RegisterMasterdataWindows(router);
    reception::RegisterReceptionWindows(router);
    reports::RegisterReportsWindows(router);
    exporting::RegisterExportAssistant(router);
    // The report window hands its ticked report types to the assistant it cannot include.
    reports::ReportHooks().OpenExportAssistant = [](reports::frmParametroTOV& w) {
        exporting::OpenExportAssistant({w.ChkCartaoCancelado->isChecked(), w.ChkSumario->isChecked(),
                                        w.chkExtratoConta->isChecked(), w.chkDespesasDetalhadas->isChecked()});
    };
    exporting::RegisterExportWindows(router);
}

} // namespace qor::app
