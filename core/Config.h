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

// The configuration row as last read, with a record set's reading rules (columns by name,
// case-blind; a Null stays Null), and how many rows the nickname has (the reception counts them);
// the values are those of the first.
class ConfigRow {
public:
    ConfigRow() = default;
    explicit ConfigRow(db::RecordSet rows);

    bool exists() const { return rows_.count() > 0; }
    int count() const { return rows_.count(); }
    // Only while exists(): as a record set, they throw without a row or for an unknown column.
    QVariant value(const QString& column) const { return rows_.value(column); }
    QString text(const QString& column) const { return rows_.text(column); } // Null gives ""
    bool isNull(const QString& column) const { return rows_.isNull(column); }
    bool boolean(const QString& column) const { return rows_.boolean(column); }
    bool operator==(const ConfigRow& other) const;

private:
    db::RecordSet rows_; // on the first row
};

// What the process takes from the configuration row: the four values most operations use, and the
// whole row for those that need more.
struct ConfigValues {
    QString receivedDirectory;
    QString importDirectory;
    QString bkpDirectory;
    bool exportaAuto = false;
    ConfigRow row;
    bool operator==(const ConfigValues&) const = default;
};

// Reads them from an open index database. Without a configuration row the row is left empty, the
// four values untouched, and false comes back. Database failures are thrown (db::Error).
bool ReadConfigValues(db::Database& index, ConfigValues* out);

// What one read of the configuration row hands back: the values the process works with after it
// and, when the index database could not be read, its failure (the values are then those read
// before).
struct ConfigRead : ConfigValues {
    std::optional<db::Error> failure;

    // The values, or the failure thrown: for a caller that cannot go on without a fresh read.
    const ConfigValues& orThrow() const;
};

// The configuration the process works with, read once when it starts and again after the
// settings window saves; every setting is read through it. Whatever shows or keeps a setting
// listens to `changed`.
class Config : public QObject {
    Q_OBJECT
public:
    static Config& instance();

    const ConfigValues& values() const { return values_; }
    const ConfigRow& row() const { return values_.row; }
    const QString& receivedDirectory() const { return values_.receivedDirectory; }
    const QString& importDirectory() const { return values_.importDirectory; }
    const QString& bkpDirectory() const { return values_.bkpDirectory; }
    bool exportaAuto() const { return values_.exportaAuto; }

    // Reads the configuration row again. One policy for every caller: without a row the four
    // values read before stay; a failure to read the index database is handed back, never thrown,
    // and the caller decides whether the values read before serve.
    ConfigRead reload();
    // For a writer of the row, after its commit: takes the row as its own connection reads it.
    // Failures are thrown (db::Error), as the writer's own are.
    void written(db::Database& index);
    // Takes values known otherwise (a test, a bench).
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
