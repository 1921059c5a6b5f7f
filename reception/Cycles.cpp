#include "reception/Cycles.h"

namespace qor {
void ImportaTabelaCiclos(bool) {}
} // namespace qor
