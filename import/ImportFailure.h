#pragma once
// Number and description of a caught failure, as the import's messages show them.
#include <QString>
#include <exception>

namespace qor
{

// The database engine's code; 13 (type mismatch) for a value that does not convert; 0 otherwise.
int FailureNumber(const std::exception& e);
QString FailureDescription(const std::exception& e);

} // namespace qor
