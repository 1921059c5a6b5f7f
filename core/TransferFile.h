#pragma once

namespace qor {
// Applies a configuration handed over in the transfer file, once, at an interactive start.
void SincronizaConfig();
} // namespace qor
