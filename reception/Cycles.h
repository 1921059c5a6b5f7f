#pragma once

namespace qor {
// Imports the waiting billing-cycle workbook "\CICLOS\Ciclos*.xls". The automatic form does
// nothing when the current year already has a cycle.
void ImportaTabelaCiclos(bool automatic);
} // namespace qor
