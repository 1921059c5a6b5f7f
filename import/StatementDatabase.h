#pragma once
#include <QString>

namespace qor {

// Creates a statement database: a copy of the working model database, with the model's key, as
// `fileName` in `importDir`. Never replaces an existing file. Returns an error text (empty on
// success); `path` receives the new database's full path.
QString createStatementDatabase(const QString& importDir, const QString& fileName, QString* path = nullptr);

} // namespace qor
