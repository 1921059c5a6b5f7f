#pragma once
#include "platform/db/Database.h"

#include <QString>

namespace qor::core {

inline const QString kTransferFileName = QStringLiteral("Qor_Config.DAT");

// <app>/Qor_Config.DAT
QString transferFilePath();

// Makes an empty transfer file at `path` (keyed with `key`) holding cfg_config and
// cff_config_files as the index database `schemaSource` defines them.
void CreateTransferFile(const QString& path, const db::Key& key, db::Database& schemaSource);

// Applies what the transfer file holds to the index database and empties the transfer file:
// the configuration row (inserted when missing, else updated field by field on the
// configuration row only, never its nickname) and the reception's remote-file list. The index
// changes are one transaction; the transfer file is emptied only after they committed. A clear
// password found in the transfer row is sealed on the way in. Failures are thrown (db::Error,
// or ConversionError when the password cannot be sealed) with nothing half-written.
void ApplyTransferFile(const QString& indexPath, const db::Key& indexKey, const QString& transferPath,
                       const db::Key& transferKey);

// Applies the installation's transfer file, once, at an interactive start.
void SincronizaConfig();

} // namespace qor::core
