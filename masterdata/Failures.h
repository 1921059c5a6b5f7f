#pragma once
// Failures of the master-data operations: the number and description the messages show, the
// conversion of typed numbers, and the outcome of a save.
#include <QString>
#include <QVariant>
#include <exception>

namespace qor::masterdata {

inline constexpr int kTypeMismatch = 13;      // a value that does not convert
inline constexpr int kNoCurrentRecord = 3021; // an update or delete that changed no row
inline constexpr int kDuplicateKey = 3022;    // a unique or primary-key violation
inline constexpr int kFileNotFound = 3024;
inline constexpr int kBadPassword = 3031; // a statement keyed otherwise, or not a database

struct Failure {
    int number = 0;     // one of the numbers above, or 0 for an engine failure of no such number
    int engineCode = 0; // the engine's code when `number` is 0
    QString text;       // Portuguese description
    // "3021", or "SQLite 5" for an engine failure.
    QString numberText() const;
};

Failure DescribeFailure(const std::exception& e);

// The description immediately followed by "(number)": "Nenhum registro atual.(3021)".
QString TextThenNumber(const Failure& f);
// The number, `separator` and the description; an engine failure keeps its description first,
// followed by "(SQLite n)".
QString NumberThenText(const Failure& f, const QString& separator);

// A typed number: the trimmed text with every "." (grouping) dropped must be digits only.
// Throws ConversionError (13) otherwise.
qint64 NumberFromBox(const QString& text);
// A number read from a statement database: a whole number, or a text of digits between blanks.
qint64 NumberFromValue(const QVariant& value);

struct SaveResult {
    enum Kind {
        Saved,
        Refused, // the duplicate key or a rule of the dialog: exclamation icon
        Failed,  // any other failure: no icon
    };
    Kind kind = Saved;
    QString message;
    bool ok() const { return kind == Saved; }
};

} // namespace qor::masterdata
