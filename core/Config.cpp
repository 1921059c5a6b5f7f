#include "core/Config.h"

namespace qor {
void LeConfiguracao() {}
} // namespace qor
