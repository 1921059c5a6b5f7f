#pragma once
// The layout export that follows a TF or LW import when the configuration row asks for it. The
// export engine registers its run here (exporting::InstallAutomaticExport, at start-up); until it
// does, the automatic export does nothing. It runs inside the import's run and takes no busy
// state of its own.
#include <functional>

namespace qor::import {

// Runs one layout export of the current statement (gstrArquivoSelecionado). The export shows its
// own outcomes; what it cannot start is thrown.
using AutomaticExport = std::function<void()>;

void SetAutomaticExport(AutomaticExport exportNow);
// The registered export, or nothing when none is registered.
void ExportNowHook();

} // namespace qor::import
