#pragma once
// Import of the yearly billing-cycle workbook ("Ciclos*.xls" or "Ciclos*.xlsx" in the CICLOS
// folder) into the table Cycles of the index database; the imported workbook is archived in
// IMPORTADOS as "CycleTable_<ddmmyyyyhhmmss>.rcp".
#include "platform/db/Database.h"

#include <QString>

namespace qor::reception {

inline const QString kCyclesTitle = QStringLiteral("Import [Tabela de Ciclos]");
inline const QString kCyclesNoMarker =
    QStringLiteral("O arquivo não contém informações de RCP na (sheet 2). Por favor, verifique.");
inline const QString kCyclesDone = QStringLiteral("Arquivo [Tabela de Ciclo] importado com sucesso!");
inline const QString kCyclesFailure = QStringLiteral("Erro ao importar a tabela de ciclos!");

// One billing cycle as stored; dates as "yyyy-mm-dd".
struct Cycle {
    QString year;
    QString month; // "1" to "12"
    QString behavior;
    QString number;
    QString dueDate;
    QString paymentDate;
    QString cutOffDate;
    QString postingDate;
    QString postingOffice;
    QString window;
};

// Imports the first waiting workbook. `automatic` (start-up): only while the current year has no
// cycle, and silent but for failures. Otherwise (menu) refusals and success are shown too. Every
// failure is shown and nothing passes to the caller; a failure writes no row and leaves the
// workbook waiting.
void ImportaTabelaCiclos(bool automatic);

// Writes one cycle on an open index database: the row of its behavior, year, month and number
// is updated, or added when there is none. Database failures are thrown (db::Error).
void GravaCiclo(db::Database& index, const Cycle& cycle);

} // namespace qor::reception
