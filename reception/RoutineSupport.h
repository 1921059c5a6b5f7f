#pragma once
// What the backup and the cycle import share: a file copy that never leaves a partial file behind.
#include "platform/failure/Failure.h"

#include <QString>
#include <QStringList>

namespace qor::reception {

// Names of the files of `dir` that match one of the patterns (case-blind), hidden files left
// out, sorted by name without regard to case. A missing folder lists nothing.

// Copies a file byte for byte under a hidden temporary name beside `target`, renamed over it
// when complete. A source that cannot be opened or read gives false with its errno in
// *sourceError; a failure on the target's side throws Failure. Neither leaves a temporary file.
bool CopyWholeFile(const QString& source, const QString& target, int* sourceError);

} // namespace qor::reception
