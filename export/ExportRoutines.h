#pragma once
// The export's starts besides the export window: after a TF or LW import (automatic export) and
// unattended with the command word EXP.
#include "export/ExportRun.h"

#include <QString>

namespace qor::exporting {

// A request for the stored layout `layout` (its file name and formats) with the export folder
// and schedule of the configuration row, as the export window shows them after its load.
// Database failures are thrown.
ExportRequest RequestForLayout(const QString& layout, const QString& statement);
// The same for the default layout (no layout: an empty name, which the run's checks refuse).
ExportRequest DefaultExportRequest(const QString& statement);

// The automatic export of the current statement (gstrArquivoSelecionado) by the default layout.
// Its outcomes show their own messages; a failure to read the layout is thrown.
void RunAutomaticExport();
// Registers RunAutomaticExport as the import's automatic export.
void InstallAutomaticExport();

// Among the statement databases of the import folder, the oldest (lowest sequence) with a
// transaction to export; empty when none has one. Files that cannot be read are passed over.
QString OldestStatementToExport(const QString& importDir);

// EXP: reads the configuration, takes the default layout with the configuration row's folder and
// schedule and exports the oldest statement with a transaction to export (with none, the run is
// stamped as one with nothing to export). No window but the progress window; the messages wait
// as they do in a window. Takes the busy state (refused while another run holds it). Returns the
// program's exit code: 0 after a completed or empty run.
int RunUnattendedExport();

} // namespace qor::exporting
