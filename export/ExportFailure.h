#pragma once
// The export's own failure numbers and the "number - description" texts its messages show.
#include "platform/failure/Failure.h"

#include <QString>
#include <exception>

namespace qor::exporting {

// Run-time numbers of the export besides those of Failure (13, 3024, 3031, 3062, ...).
enum FailureNumber : int {
    kSubscript = 9,         // a field key with too few parts
    kDiskFull = 61,         // the file system refused to grow the file
    kPermissionDenied = 70, // the file system refused access
    kPathFileAccess = 75,   // any other file system failure
    kPathNotFound = 76,     // the destination folder is missing or is no folder
    kInvalidNull = 94,      // a missing value where one is required
};

// Any exception as a failure: a Failure as it is, anything else under 75 with its own text.
Failure AsFailure(const std::exception& e);

// A failure of the engine's kind (no number of its own): a name the statement database lacks.
Failure MissingNameFailure(const QString& text);

// The number, `separator` and the text; an engine failure without a number gives its text
// followed by " (SQLite n)".
QString NumberAndDescription(const Failure& f, const QString& separator = QStringLiteral(" - "));

// A failure of the file system for `errno` value `error` while writing at `path`.
Failure FileFailure(int error, const QString& path);

} // namespace qor::exporting
