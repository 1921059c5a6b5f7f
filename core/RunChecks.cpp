#include "core/RunChecks.h"

namespace qor {
void VerificaRotinaSTU() {}
void VerificaRotinaBKP() {}
void VerificaRotinaEXP() {}
} // namespace qor
