#pragma once
// The TQ statement writer: a statement read by the TQ readers goes whole into a new statement
// database, the card register and the register of imported files, in one transaction over the
// statement and index databases, or not at all.
#include "import/StatementReaders.h"
#include "import/StatementWrite.h"

#include <QString>

namespace qor::import {

inline const QString kCartaoMaisVelho =
    QStringLiteral("Numero do cartão de gasto que esta sendo importado mais velho que o anterior");

using TqSaveOptions = StatementWriteOptions;

struct TqSaveResult : StatementWriteResult {
    // error: kCartaoMaisVelho when the card register refuses a card (no failure handling).
    int transactions = 0; // rows written to TRA_Transacao
    // Statements of several companies: transactions whose card is no card member of the
    // statement's companies, which are not stored, and a text that names them.
    int unmatched = 0;
    QString notice;
};

// Writes the statement the readers left in `tables` (the files named in `files`) into a new
// statement database of the import folder, records its cards in the card register and registers
// it under the key the companies reader left (tables.key), all in one commit; then applies the
// renamings to it, which makes it the current statement. A failure is reported in two message
// boxes and leaves the file and line being written in the result.
TqSaveResult SaveDataCorporate(const ImportTables& tables, const ImportFiles& files, const TqSaveOptions& options = {});

} // namespace qor::import
