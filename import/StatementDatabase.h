#pragma once
#include <QString>

namespace qor::import {

// A new statement database is written under its name plus this ending and renamed once its import
// is committed, so that an import cut short never leaves a statement behind
// (RecoverInterruptedImports finishes or removes such files).
inline const QString kPendingDatabaseSuffix = QStringLiteral(".importando");
// An earlier LW import's archive, set aside while the import that replaces it is not committed.
inline const QString kRemovingSuffix = QStringLiteral(".removendo");

// Creates a statement database: a copy of the working model database, with the model's key, as
// `fileName` in `importDir`. Never replaces an existing file. Returns an error text (empty on
// success); `path` receives the new database's full path.
QString createStatementDatabase(const QString& importDir, const QString& fileName, QString* path = nullptr);

} // namespace qor::import
