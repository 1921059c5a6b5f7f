#pragma once
#include "platform/db/Database.h"

#include <QString>

namespace qor::core {

// Brings the working database up to the structure of its shipped copy: missing tables and fields
// are added, the field properties are rewritten; nothing is removed, no row is touched. One
// transaction: a failure leaves the working database as it was. Returns an error text, empty on
// success.
QString UpgradeSchema(const QString& shippedPath, const QString& workingPath, const db::Key& key);

// Statement databases of the import folder (copies of the model) made before the model shipped
// the rows of its reference tables get them. A file that cannot be opened is left as it is: the
// windows that read it say so.
void UpgradeStatements(const QString& modelPath, const QString& importDir, const db::Key& key);

// Start-up entry points: they show their own failure message and never stop the program.
void VerificaEstruturaBanco(const QString& shippedPath, const QString& workingPath, const db::Key& key);
void VerificaEstruturaBancoModel(const QString& shippedPath, const QString& workingPath, const db::Key& key);

// Creates (or refreshes) the field-property table of a database from its column definitions:
// Required from NOT NULL, DefaultValue from the column default, OrdinalPosition from its place.
// Rows already present keep their AllowZeroLength and validation settings.
void FillFieldProperties(db::Database& database);

} // namespace qor::core
