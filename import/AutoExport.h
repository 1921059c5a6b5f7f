#pragma once
// The layout export that follows a TF or LW import when the configuration row asks for it. The
// export engine registers its run here (exporting::InstallAutomaticExport, at start-up); until it
// does, the automatic export does nothing. It runs inside the import's run and takes no busy
// state of its own.
#include <QString>
#include <functional>

namespace qor::import {

// Runs one layout export of the current statement (gstrArquivoSelecionado). The export shows its
// own outcomes; what it cannot start is thrown.
using AutomaticExport = std::function<void()>;

void SetAutomaticExport(AutomaticExport exportNow);
// The registered export, or nothing when none is registered.
void ExportNowHook();

// The end of a TF or LW import, after its commit and the renamings: the configuration read again
// and, with the automatic export on, `database` (the statement's file name) made the current
// statement and exported. The import stands whatever happens: a failure is shown, not thrown.
void ExportAfterImport(const QString& database);

} // namespace qor::import
