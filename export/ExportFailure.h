#pragma once
// Failures of the layout export and the "number - description" texts its messages show.
#include <QString>
#include <stdexcept>

namespace qor::exporting {

// Numbers the export reports under. Engine codes keep their own value (see NumberAndDescription).
enum FailureNumber : int {
    kTypeMismatch = 13,      // a value that does not convert (a size that is no number)
    kDiskFull = 61,          // the file system refused to grow the file
    kPermissionDenied = 70,  // the file system refused access
    kPathFileAccess = 75,    // any other file system failure
    kPathNotFound = 76,      // the destination folder is missing or is no folder
    kInvalidNull = 94,       // a missing value where one is required
    kSubscript = 9,          // a field key with too few parts
    kFileNotFound = 3024,    // a database file that is not there
    kBadPassword = 3031,     // a database that does not open with its key (foreign or damaged)
    kDuplicateAlias = 3062,  // two output columns of one name
    kNoCurrentRecord = 3021, // a layout name without rows
};

class Failure : public std::runtime_error {
public:
    Failure(int number, const QString& description, bool engine = false);
    int number() const { return number_; }
    const QString& description() const { return description_; }
    // An engine code without a number of its own: shown as "description (SQLite n)".
    bool engine() const { return engine_; }

private:
    int number_;
    QString description_;
    bool engine_;
};

// Any exception as a failure: a database that is not there is 3024, one that does not open with
// its key 3031, other engine failures keep their code with a Portuguese description, and a value
// that does not convert is 13.
Failure AsFailure(const std::exception& e);

// The number, `separator` and the description; an engine code that maps to no number gives the
// description followed by " (SQLite n)".
QString NumberAndDescription(const Failure& f, const QString& separator = QStringLiteral(" - "));

// A failure of the file system for `errno` value `error` while writing `path`.
Failure FileFailure(int error, const QString& path);

} // namespace qor::exporting
