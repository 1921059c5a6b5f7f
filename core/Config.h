#pragma once
#include "platform/db/Database.h"

#include <QString>
#include <QStringList>
#include <optional>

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

// The configuration the process works with: the folders and the automatic-export switch of the
// configuration row as last read (the process-wide values of core/Globals.h keep them).
struct Config {
    QString receivedDirectory;
    QString importDirectory;
    QString bkpDirectory;
    bool exportaAuto = false;
    // The index database could not be read: the values above are those read before.
    std::optional<db::Error> failure;

    // The values, or the failure thrown: for a caller that cannot go on without a fresh read.
    const Config& orThrow() const;
};

// Reads the configuration row again. One policy for every caller: without a row the values read
// before stay; a failure to read the index database is handed back in `failure`, never thrown,
// and the caller decides whether the values read before serve.
Config ReadConfig();

} // namespace qor::core
