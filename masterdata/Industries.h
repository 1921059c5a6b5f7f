#pragma once
// The industries table (TOV_Industria of the index database): codes with their description and
// limit-control flag. Every function opens the index database itself and closes it on return;
// failures come back as the message text the industries window shows.
#include "masterdata/SaveSupport.h"

#include <QString>
#include <QVector>

namespace qor::masterdata {

struct IndustryRow {
    qint64 code = 0;
    QString description; // empty when the column holds nothing
    bool limitControl = false;
};

// A list key back to its value: every "%", then every "key" (any letter case), then every "'"
// removed. `key` is left holding the cleaned text too.
QString LimpaChave(QString& key);
// "%key%" followed by the value.
QString ListKey(const QString& value);

// Appends every industry in code order. Returns the refresh message, empty on success.
QString ReadIndustries(QVector<IndustryRow>* rows);

// The limit-control flag of the industry whose code is `codeText`; the message of a failed
// opening for edit (a row deleted meanwhile included), empty on success.
QString ReadIndustryLimitControl(const QString& codeText, bool* limitControl);

struct IndustryInput {
    bool alterar = false; // edit of the row whose code is `oldCode`; otherwise a new row
    QString oldCode;      // the code the row had when the dialog opened
    QString code;         // as typed: trimmed, "." dropped, then it must be digits
    QString description;  // stored trimmed
    bool limitControl = false;
};
SaveResult SaveIndustry(const IndustryInput& input);

// Deletes the industry whose code is `codeText`; the message of a failure, empty on success.
QString DeleteIndustry(const QString& codeText);

} // namespace qor::masterdata
