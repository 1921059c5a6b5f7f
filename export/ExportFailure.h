#pragma once
// The export's own failure number and the failures it raises for what is not a Failure already.
#include "platform/failure/Failure.h"

#include <QString>
#include <exception>

namespace qor::exporting {

// A field key with too few parts.
inline constexpr int kSubscript = 9;

// Any exception as a failure: a Failure as it is, anything else under 75 with its own text.
Failure AsFailure(const std::exception& e);

// A failure of the engine's kind (no number of its own): a name the statement database lacks.
Failure MissingNameFailure(const QString& text);

} // namespace qor::exporting
