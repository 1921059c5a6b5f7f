#pragma once
// The TF statement writer: the records the TF reader kept go into the statement database of the
// file's statement date (a new copy of the model, or the one of that date, merged) and into the
// register of imported files, in one transaction over the statement and index databases.
#include "import/StatementRecords.h"
#include "import/StatementWrite.h"

#include <QString>
#include <string_view>

namespace qor::import {

// As for the TQ writer: the run's start (the register row's import moment) and the wizard's
// progress bar (value and maximum, the number of records).
using TfSaveOptions = StatementWriteOptions;

struct TfSaveResult : StatementWriteResult {
    bool created = false; // the run made that database
    int inserted = 0;     // transactions added
    int updated = 0;      // transactions found again and overwritten
};

// TRA_IndGasto of a transaction's two-character category code (99 for any code not mapped).
int CategoriaTF(std::string_view code);

// Writes the TF file `tfPath` from what the reader left in `tables` (tf, one record per line, and
// tfTexts). Registers the file under "TF" + the company of record 02 and the statement date
// YYYYMMDD (the result's key) in the same commit. Then applies the renamings, which makes the
// database the current statement, and runs the automatic export when it is configured; neither
// undoes the commit, and each reports its own failures. A failure of the write is reported in a
// message box and leaves the file name and the record's line in the result.
TfSaveResult SaveDataTransactionFile(const ImportTables& tables, const QString& tfPath,
                                     const TfSaveOptions& options = {});

} // namespace qor::import
