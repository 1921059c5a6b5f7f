/*
 * Creates or refreshes an installation folder: programs, setup file, secrets, shipped databases,
 * transfer file, report templates and report database. The order counts, since secrets are saved
 * before a database is keyed with them, and the index is built before the transfer file is made
 * from it. Helpers throw Failure, which Install turns into the result's error text; steps already
 * done stay done. A second run keeps the migration code and an existing transfer file, and takes
 * over the shipped administrator password when it can read it.
 */
#include "core/Installer.h"

#include "core/PasswordHash.h"
#include "core/SchemaUpgrade.h"
#include "core/SetupFolders.h"
#include "core/TransferFile.h"
#include "platform/db/Database.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TempFile.h"
#include "platform/settings/Settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace qor::core {

const QStringList& installedPrograms()
{
    static const QStringList programs = {"Qor_Corp", "qor_scheduler_corp", "qor_sftp"};
    return programs;
}

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Failure(0, "Não foi possível ler " + path);
    return f.readAll();
}

// Writes only when the content changed, so an unchanged file keeps its modification time.
void writeIfChanged(const QString& path, const QByteArray& content, QFileDevice::Permissions perms = {})
{
    QFile cur(path);
    // A file that cannot be opened, such as one not there yet, counts as changed.
    if (cur.open(QIODevice::ReadOnly) && cur.readAll() == content)
        return;
    cur.close();
    paths::setReadOnly(path, false);
    if (const QString e = paths::writeFileAtomically(path, content); !e.isEmpty())
        throw Failure(0, e);
    // Without given permissions the mode is left to the atomic write.
    if (perms)
        QFile::setPermissions(path, perms);
}

// Builds a shipped database complete under a temporary name (schema, field properties, then
// `fill`), then puts it in place by one rename over the old copy: the shipped database is never
// missing nor half-made, whatever stops the installer.
void buildDatabase(const QString& target, const QString& schemaFile, const db::Key& key,
                   const std::function<void(db::Database&)>& fill = {})
{
    paths::TempFile tmp(target, QStringLiteral("novo"));
    // Only the reserved name is needed from here on, as the database opens the file by its path.
    if (!tmp.isOpen() || !tmp.closeFd())
        throw Failure(0, "Não foi possível gravar " + target);
    {
        // The block ends the connection before the file is made read-only and renamed.
        db::Database d = db::Database::open(tmp.path(), key, db::Mode::Create);
        d.execScript(QString::fromUtf8(readFile(schemaFile)));
        FillFieldProperties(d);
        // Runs last, when the tables it writes to exist.
        if (fill)
            fill(d);
    }
    paths::setReadOnly(tmp.path(), true);
    if (const QString error = tmp.commit(); !error.isEmpty())
        throw Failure(0, error);
}

// The report database holds card holders and amounts without a key: only its owner reads it.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Qt keeps one hex digit per class of user: 0x0070 is the group's three rights, 0x0007 those of
// others.
constexpr QFileDevice::Permissions kGroupOrOthers = QFileDevice::Permissions::fromInt(0x0077);

void createOwnerOnly(const QString& path)
{
    // O_EXCL refuses a path that exists, so the caller removes the old file first. Giving the mode
    // at creation leaves no moment in which others could open the file.
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Failure(0, "Não foi possível gravar " + path);
    ::close(fd);
}

// A template that no window opens yet: its name as a heading over no rows.
QByteArray minimalTemplate(const QString& name)
{
    // The name enters the JSON as it stands, so it must hold no quote or backslash. The one arg
    // call fills both places of %1.
    QString title = QFileInfo(name).completeBaseName();
    return QString("{\n  \"format\": \"qor-report\",\n  \"version\": 1,\n  \"title\": \"%1\",\n"
                   "  \"query\": \"SELECT NULL AS nada WHERE 0\",\n"
                   "  \"bands\": {\n    \"reportHeader\": {\"height\": 10, \"items\": [\n"
                   "      {\"type\": \"text\", \"text\": \"%1\", \"x\": 0, \"y\": 0, \"w\": 180, \"h\": 8}]}\n  }\n}\n")
        .arg(title)
        .toUtf8();
}

} // namespace

InstallResult Install(const InstallOptions& o)
{
    InstallResult result;
    try {
        // Made absolute because the path is written into the setup file, where a relative one
        // would depend on the working directory.
        const QString app = QDir(o.appDir).absolutePath();
        if (!QDir().mkpath(app))
            throw Failure(0, "Não foi possível criar a pasta " + app);

        for (const QString& p : installedPrograms()) {
            QString src = QDir(o.programsDir).filePath(p);
            // A program not in the source folder is passed over, and a copy installed earlier
            // stays.
            if (!QFileInfo::exists(src))
                continue;
            QString dst = QDir(app).filePath(p);
            // QFile::copy does not overwrite, so the old file has to go first.
            QFile::remove(dst);
            if (!QFile::copy(src, dst))
                throw Failure(0, "Não foi possível copiar " + p);
        }
        writeIfChanged(QDir(app).filePath(kSetupFileName), "[CORRENTE]\nPathCorrente=" + app.toUtf8() + "\n");

        settings::Secrets secrets = settings::Secrets::load(app);
        for (const QString& name :
             {settings::kIndexPassword, settings::kModelPassword, settings::kTransferPassword, settings::kSecretKey})
            secrets.ensureRandom(name);
        // Drawn only when there is none yet; the result carries the code only on the run that made
        // it.
        if (secrets.value(settings::kMigrationAccessCode).isEmpty()) {
            result.generatedMigrationCode = RandomLowerLetters(9);
            secrets.set(settings::kMigrationAccessCode, result.generatedMigrationCode);
        }
        QString err;
        // Saved before any database is built: one keyed with an unsaved secret could not be opened
        // later.
        if (!secrets.save(app, &err))
            throw Failure(0, "Não foi possível gravar o arquivo de segredos: " + err);
        const db::Key indexKey = db::Key::fromPassword(secrets.value(settings::kIndexPassword));
        const db::Key modelKey = db::Key::fromPassword(secrets.value(settings::kModelPassword));

        // Administrator: the password given, else the one already shipped, else a new one.
        const QString shippedIndex = paths::resolve(app, "VemlaIndex.DAT");
        QString adminHash;
        if (!o.adminPassword.isEmpty()) {
            adminHash = HashPassword(o.adminPassword);
        } else if (QFileInfo::exists(shippedIndex)) {
            // Has to happen before buildDatabase replaces this file. A database that cannot be
            // read leaves the hash empty, and a new password is made below.
            try {
                db::Database old = db::Database::open(shippedIndex, indexKey, db::Mode::ReadOnly);
                adminHash = old.scalar("SELECT UserPassword FROM VemlaUser WHERE UserID = '111'").toString();
            } catch (const db::Error&) {
            }
        }
        if (adminHash.isEmpty()) {
            // The plain password leaves only through the result; the database gets its hash.
            result.generatedAdminPassword = RandomPassword();
            adminHash = HashPassword(result.generatedAdminPassword);
        }

        const QString schema = QDir(o.sourceDir).filePath("schema");
        // Capturing by reference is enough, as `fill` runs before buildDatabase returns.
        buildDatabase(shippedIndex, QDir(schema).filePath("index.sql"), indexKey, [&adminHash](db::Database& d) {
            d.exec("INSERT OR REPLACE INTO VemlaUser (UserID, UserName, UserPassword) VALUES ('111', ?, ?)",
                   {QStringLiteral("Administrador"), adminHash});
        });
        // The transfer file is the installation's to fill; the program only applies and empties it.
        if (!QFileInfo::exists(paths::resolve(app, kTransferFileName))) {
            // Opens the index just built above, so this step cannot come earlier.
            db::Database shipped = db::Database::open(shippedIndex, indexKey, db::Mode::ReadOnly);
            CreateTransferFile(QDir(app).filePath(kTransferFileName),
                               db::Key::fromPassword(secrets.value(settings::kTransferPassword)), shipped);
        }
        const QString shippedModel = paths::resolve(app, "VemlaModelCorporate.DAT");
        buildDatabase(shippedModel, QDir(schema).filePath("model.sql"), modelKey);

        const QString templates = QDir(o.sourceDir).filePath("reports/templates");
        for (const QString& name : reportFiles()) {
            // The report database is in the same list but is no template; it is made further down.
            if (name == kReportDatabase)
                continue;
            QString src = QDir(templates).filePath(name);
            writeIfChanged(QDir(app).filePath(name), QFileInfo::exists(src) ? readFile(src) : minimalTemplate(name));
        }
        // The report database has no key; rebuilt only when its schema changed.
        const QString reportDb = QDir(app).filePath(kReportDatabase);
        const QByteArray reportSchema = readFile(QDir(schema).filePath("reports.sql"));
        const QString stampFile = QDir(app).filePath(".reports.sql.sha256");
        // The schema's hash is kept beside the database, so an unchanged schema leaves the
        // existing reports data alone.
        const QByteArray stamp = QCryptographicHash::hash(reportSchema, QCryptographicHash::Sha256).toHex();
        if (!QFileInfo::exists(reportDb) || !QFile::exists(stampFile) || readFile(stampFile) != stamp) {
            QFile::remove(reportDb);
            // A journal left by the old database could otherwise be played back into the new one.
            QFile::remove(reportDb + "-journal");
            createOwnerOnly(reportDb); // its journals take the same mode
            db::Database d = db::Database::open(reportDb, db::Key(), db::Mode::Create);
            d.execScript(QString::fromUtf8(reportSchema));
            FillFieldProperties(d);
            d.close();
            // Written last: when a changed schema fails to run, the old stamp stays and the next
            // run rebuilds.
            writeIfChanged(stampFile, stamp);
        }
        // An installation made before it was owner-only.
        if ((QFile::permissions(reportDb) & kGroupOrOthers) && !QFile::setPermissions(reportDb, kOwnerOnly))
            throw Failure(0, "Não foi possível proteger " + reportDb);
    } catch (const Failure& f) {
        result.error = f.text();
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
    }
    // After a failure too, the result keeps what was generated before it; the migration code may
    // already be saved by then.
    return result;
}

} // namespace qor::core
