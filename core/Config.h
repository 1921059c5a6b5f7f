#pragma once
#include "platform/db/Database.h"

#include <QObject>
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
struct ConfigValues {
    QString receivedDirectory;
    QString importDirectory;
    QString bkpDirectory;
    bool exportaAuto = false;
    bool operator==(const ConfigValues&) const = default;
};

// Reads them from an open index database: false (and *out untouched) when there is no
// configuration row. Database failures are thrown (db::Error).
bool ReadConfigValues(db::Database& index, ConfigValues* out);

// What one read of the configuration row hands back: the values the process works with after it
// and, when the index database could not be read, its failure (the values are then those read
// before).
struct ConfigRead : ConfigValues {
    std::optional<db::Error> failure;

    // The values, or the failure thrown: for a caller that cannot go on without a fresh read.
    const ConfigValues& orThrow() const;
};

// The configuration the process works with: read at start, after the settings window saves and
// wherever an operation must see the row as it is now. Nothing else holds these values.
class Config : public QObject {
    Q_OBJECT
public:
    static Config& instance();

    const ConfigValues& values() const { return values_; }
    const QString& receivedDirectory() const { return values_.receivedDirectory; }
    const QString& importDirectory() const { return values_.importDirectory; }
    const QString& bkpDirectory() const { return values_.bkpDirectory; }
    bool exportaAuto() const { return values_.exportaAuto; }

    // Reads the configuration row again. One policy for every caller: without a row the values
    // read before stay; a failure to read the index database is handed back, never thrown, and
    // the caller decides whether the values read before serve.
    ConfigRead reload();
    // Takes values known otherwise (a tool that wrote the row itself, a test).
    void set(const ConfigValues& values);

signals:
    void changed();

private:
    ConfigValues values_;
};

inline Config& config()
{
    return Config::instance();
}

} // namespace qor::core
