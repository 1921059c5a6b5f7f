#pragma once

namespace qor {
// Copies the reception, import and backup folders and the automatic-export switch of the
// configuration row into the process-wide values. Callers read them right after it returns.
void LeConfiguracao();
} // namespace qor
