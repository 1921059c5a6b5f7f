#pragma once
#include <QString>

namespace qor::import {

// A new statement database is written under a hidden temporary name of this tag beside its name
// (paths::TempFile) and renamed once its import is committed, so that an import cut short never
// leaves a statement behind (RecoverInterruptedImports finishes or removes such files).
inline const QString kPendingTag = QStringLiteral("importando");
// The ending of the pending names of earlier versions, and of the LW archive copies.
inline const QString kPendingDatabaseSuffix = QStringLiteral(".importando");
// An earlier LW import's archive, set aside while the import that replaces it is not committed.
inline const QString kRemovingSuffix = QStringLiteral(".removendo");

// Creates a statement database: a copy of the working model database, with the model's key, as
// `fileName` in `importDir`. Never replaces an existing file. Returns an error text (empty on
// success); `path` receives the new database's full path.
QString createStatementDatabase(const QString& importDir, const QString& fileName, QString* path = nullptr);
// The same into `path`, a file reserved for it (replaced); `name` is the database's name in messages.
QString copyModelInto(const QString& path, const QString& name);

} // namespace qor::import
