#include "core/TransferFile.h"

namespace qor {
void SincronizaConfig() {}
} // namespace qor
