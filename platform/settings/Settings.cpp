/*
 * Reads and writes three kinds of stored text: per-user settings through one shared QSettings
 * object, single values from an INI-style file, and an installation's secrets as name=value lines.
 * Secrets holds its values in memory between load() and save(), and ensureRandom() changes memory
 * alone, so save() must follow for a new value to last. installationSecret() answers from one
 * loaded copy guarded by a mutex.
 */
#include "platform/settings/Settings.h"

#include "platform/paths/Paths.h"
#include "platform/paths/TempFile.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSettings>
#include <QTextStream>
#include <sodium.h>

namespace qor::settings {

namespace {
QSettings& store()
{
    static QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Qor_Corp"), ui::kAppTitle);
    return s;
}
} // namespace

QString GetSetting(const QString& section, const QString& key, const QString& defaultValue)
{
    return store().value(section + '/' + key, defaultValue).toString();
}

void SaveSetting(const QString& section, const QString& key, const QString& value)
{
    store().setValue(section + '/' + key, value);
    // Writes the change out at once instead of leaving it to QSettings' own delayed sync.
    store().sync();
}

void DeleteSetting(const QString& section, const QString& key)
{
    store().remove(section + '/' + key);
    store().sync();
}

QString ReadIniValue(const QString& file, const QString& section, const QString& key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString current;
    bool inSection = false;
    while (!f.atEnd()) {
        QString line = QString::fromUtf8(f.readLine());
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        QString t = line.trimmed();
        if (t.startsWith('[') && t.endsWith(']')) {
            // Blanks inside the brackets and letter case do not count: "[ Setup ]" opens the
            // section "setup".
            inSection = t.mid(1, t.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || t.startsWith(';'))
            continue;
        int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        // The first matching key wins. Only the key is trimmed, so "Name = x" yields " x" with its
        // leading blank.
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).left(254);
    }
    return {};
}

QString Secrets::fileName()
{
    return QStringLiteral("qor_secrets.conf");
}

QString Secrets::pathFor(const QString& appFolder)
{
    return QDir(appFolder).filePath(fileName());
}

Secrets Secrets::load(const QString& appFolder)
{
    Secrets s;
    QFile f(pathFor(appFolder));
    if (!f.open(QIODevice::ReadOnly))
        return s;
    while (!f.atEnd()) {
        QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        int eq = line.indexOf('=');
        // A line without a name before '=' is dropped, a repeated name keeps its last value, and
        // the value may itself contain '='.
        if (eq > 0)
            s.values_[line.left(eq).trimmed()] = line.mid(eq + 1).trimmed();
    }
    return s;
}

bool Secrets::save(const QString& appFolder, QString* error) const
{
    QByteArray out = "# Segredos desta instalação. Não copie nem divulgue.\n";
    for (auto it = values_.begin(); it != values_.end(); ++it)
        out += it.key().toUtf8() + '=' + it.value().toUtf8() + '\n';
    // Owner-only from its creation: the temporary file is made 0600.
    const QString e = paths::writeFileAtomically(pathFor(appFolder), out);
    // The buffer holds every secret in clear text, so it is wiped whether or not the write
    // succeeded.
    sodium_memzero(out.data(), size_t(out.size()));
    if (!e.isEmpty() && error)
        *error = e;
    return e.isEmpty();
}

bool Secrets::ensureRandom(const QString& name, int bytes)
{
    // An empty value counts as missing and is replaced; a non-empty one is kept, since data may
    // already depend on it.
    if (has(name) && !value(name).isEmpty())
        return false;
    if (sodium_init() < 0)
        return false;
    QByteArray raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    // Hex doubles the length: the default 32 bytes become 64 characters, none of which can upset
    // the name=value line format.
    values_[name] = QString::fromLatin1(raw.toHex());
    sodium_memzero(raw.data(), raw.size());
    return true;
}

namespace {
QMutex gSecretsMutex;
QString gSecretsFolder;
Secrets gSecrets;
bool gSecretsLoaded = false;
} // namespace

QString installationSecret(const QString& name)
{
    QMutexLocker lock(&gSecretsMutex);
    // A change of installation folder also forces a reload, so one folder's secrets are not served
    // for another.
    if (!gSecretsLoaded || gSecretsFolder != platform::installation()) {
        gSecrets = Secrets::load(platform::installation());
        gSecretsFolder = platform::installation();
        gSecretsLoaded = true;
    }
    return gSecrets.value(name);
}

void resetInstallationSecrets()
{
    QMutexLocker lock(&gSecretsMutex);
    gSecretsLoaded = false;
}

} // namespace qor::settings
