#pragma once
// The layout export that follows a TF import when the configuration row asks for it. The export
// window registers its export here; until it does, the automatic export does nothing.
#include <functional>

namespace qor {

// Runs one layout export of the current statement (gstrArquivoSelecionado); a failure is thrown.
using AutomaticExport = std::function<void()>;

void SetAutomaticExport(AutomaticExport exportNow);
// The registered export, or nothing when none is registered.
void ExportNowHook();

} // namespace qor
