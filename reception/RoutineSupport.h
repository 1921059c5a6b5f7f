#pragma once
// What the backup and the cycle import share: their failures as the messages show them and a
// file copy that never leaves a partial file behind.
#include "platform/db/Database.h"

#include <QString>
#include <QStringList>

namespace qor::reception {

// A failure that ends a routine. `number` 0 marks an engine failure, whose description already
// carries its engine code.
struct Failure {
    int number = 0;
    QString description;
    // "<number> - <description>", or the description alone for an engine failure.
    QString text() const;
};

// A file-system failure (an errno value) on `path`, under the numbers the messages show: 76 path
// not found, 70 permission denied, 61 disk full, 58 file exists, 57 device error, 75 otherwise.
Failure FileFailure(int err, const QString& path);
// An engine failure: 3031 for a wrong key, 3022 for a duplicate, otherwise its description
// followed by "(SQLite n)".
Failure DatabaseFailure(const db::Error& e);

// Names of the files of `dir` that match one of the patterns (case-blind), hidden files left
// out, sorted by name without regard to case. A missing folder lists nothing.

// Copies a file byte for byte under a hidden temporary name beside `target`, renamed over it
// when complete. A source that cannot be opened or read gives false with its errno in
// *sourceError; a failure on the target's side throws Failure. Neither leaves a temporary file.
bool CopyWholeFile(const QString& source, const QString& target, int* sourceError);

} // namespace qor::reception
