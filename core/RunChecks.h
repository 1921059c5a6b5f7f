#pragma once

namespace qor {
// Warn about an automatic routine whose newest run lacks its start or end.
void VerificaRotinaSTU();
void VerificaRotinaBKP();
void VerificaRotinaEXP();
} // namespace qor
