#pragma once
#include "platform/db/Database.h"

#include <QString>
#include <QStringList>

namespace qor::core {

// The project nickname of this system's configuration row.
inline const QString kProjectNickname = QStringLiteral("Vidariziz");

// The 36 columns of cfg_config in the order the settings window writes them; the first 31 are the
// ones a new row from the transfer file receives.
const QStringList& ConfigColumns();
inline constexpr int kTransferInsertColumns = 31;
// The two Yes/No columns.
bool IsConfigSwitch(const QString& column);

// The four values the process takes from the configuration row.
struct ConfigFolders {
    QString receivedDirectory;
    QString importDirectory;
    QString bkpDirectory;
    bool exportaAuto = false;
};

// Reads them from an open index database: false (and *out untouched) when there is no
// configuration row. Database failures are thrown (db::Error).
bool ReadConfigFolders(db::Database& index, ConfigFolders* out);

// Copies the reception, import and backup folders and the automatic-export switch of the
// configuration row into the process-wide values. Callers read them right after it returns.
// No row leaves them as they were; a failure to read the index database is thrown (db::Error).
void LeConfiguracao();

} // namespace qor::core
