#pragma once
// Per-user settings store, the setup file reader and the installation's secrets.
#include <QMap>
#include <QString>
#include <QVariant>

namespace qor::settings {

// Per-user settings under the application title (sections "LastUser", "Settings", "Coordinates").
QString GetSetting(const QString& section, const QString& key, const QString& defaultValue = {});
void SaveSetting(const QString& section, const QString& key, const QString& value);
void DeleteSetting(const QString& section, const QString& key);

// One value of an initialisation file: at most 254 characters, nothing trimmed; empty when the
// file, section or key is missing or unreadable.
QString ReadIniValue(const QString& file, const QString& section, const QString& key);

// The installation's secrets file (mode 0600) in the application folder.
class Secrets {
public:
    static QString fileName(); // "qor_secrets.conf"
    static QString pathFor(const QString& appFolder);
    // Reads the file of an installation; empty when missing.
    static Secrets load(const QString& appFolder);
    // Writes with mode 0600. Returns false on failure.
    bool save(const QString& appFolder, QString* error = nullptr) const;

    QString value(const QString& name) const { return values_.value(name); }
    void set(const QString& name, const QString& value) { values_[name] = value; }
    bool has(const QString& name) const { return values_.contains(name); }
    // Sets a random value when the name is missing; returns true when it added one.
    bool ensureRandom(const QString& name, int bytes = 32);

private:
    QMap<QString, QString> values_;
};

// Names of the installation secrets.
inline const QString kIndexPassword = QStringLiteral("index_db_password");
inline const QString kModelPassword = QStringLiteral("model_db_password");
inline const QString kTransferPassword = QStringLiteral("transfer_password");
inline const QString kSecretKey = QStringLiteral("secret_box_key");
// Nine lower-case letters that open the migration of an older installation.
inline const QString kMigrationAccessCode = QStringLiteral("migration_access_code");

// A secret of the running installation (the installation folder), read once per process.
QString installationSecret(const QString& name);
// Forgets what installationSecret() read (tests that make several installations).
void resetInstallationSecrets();

} // namespace qor::settings
