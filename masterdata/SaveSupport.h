#pragma once
// What the master-data saves share: typed numbers and the outcome of a save.
#include "platform/failure/Failure.h"

#include <QString>
#include <QVariant>

namespace qor::masterdata {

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
