/*
 * Builds throw-away installations and holds the helpers tests share for files, queries and
 * configuration. TempInstall makes its folder the current installation and StubOpener replaces
 * PATH; both settings belong to the whole process, and each destructor puts its own back, so let
 * these objects end in reverse order of creation.
 */
#include "tests/support/TestSupport.h"

#include "core/Config.h"
#include "core/Globals.h"
#include "core/Installer.h"
#include "core/Program.h"
#include "core/SetupFolders.h"
#include "platform/paths/Paths.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qor::test {

TempInstall::TempInstall(bool prepared) : dir_(std::make_unique<QTemporaryDir>())
{
    core::InstallOptions o;
    o.appDir = app();
    o.programsDir = QStringLiteral(QOR_BINARY_DIR);
    o.sourceDir = QStringLiteral(QOR_SOURCE_DIR);
    o.adminPassword = kAdminPassword;
    core::InstallResult r = Install(o);
    if (!r.error.isEmpty())
        ADD_FAILURE() << "install failed: " << r.error.toStdString();
    // PreparaPastas() takes no folder, so the new installation has to be current before it runs.
    // ADD_FAILURE marks the test as failed but lets the constructor finish.
    platform::setInstallation(app());
    settings::resetInstallationSecrets();
    if (prepared && !core::PreparaPastas())
        ADD_FAILURE() << "PreparaPastas failed";
}

TempInstall::~TempInstall()
{
    // Shipped copies are read-only; the temporary folder must still go away.
    QDir d(app());
    for (const QString& f : d.entryList(QDir::Files))
        paths::setReadOnly(d.filePath(f), false);
    // A later TempInstall may have become current; clearing is right only while this one still is.
    if (core::gstrAppPath() == app())
        platform::setInstallation({});
    settings::resetInstallationSecrets();
}

QString TempInstall::path(const QString& tail) const
{
    return paths::resolve(app(), tail);
}

void UiTest::SetUp()
{
    ui::testing::clear();
    core::resetProgramEnd();
}

void UiTest::TearDown()
{
    ui::testing::clear();
}

// The path comes back even when the file could not be opened; the failure is recorded in the test.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(bytes);
    return path;
}

StubOpener::StubOpener(int exitCode) : path_(qgetenv("PATH"))
{
    if (exitCode >= 0) {
        // PATH will hold this folder alone, so the script names its shell by full path and uses
        // only printf, which the shell has built in.
        const QString stub = dir_.filePath("xdg-open");
        writeFile(
            stub,
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexit %2\n").arg(given()).arg(exitCode).toUtf8());
        QFile::setPermissions(stub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Also done for a negative exit code: the folder is then empty and no launcher can be found.
    qputenv("PATH", dir_.path().toUtf8());
}

StubOpener::~StubOpener()
{
    qputenv("PATH", path_);
}

// A file that cannot be opened reads as empty, just like one with no content.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString fixture(const QString& name)
{
    return QStringLiteral(QOR_FIXTURES_DIR) + '/' + name;
}

// A row of 1, Null and "a" gives "1/<null>/a" by default. Separators inside a cell are not
// escaped, so choose one the data lacks.
QStringList queryLines(const db::Database& d, const QString& sql, QChar separator, const QString& null,
                       const db::Params& params)
{
    db::RecordSet rs = d.query(sql, params);
    QStringList out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        QStringList cells;
        for (int c = 0; c < rs.fields().size(); ++c)
            cells << (rs.value(c).isNull() ? null : rs.value(c).toString());
        out << cells.join(separator);
    }
    return out;
}

void setImportDirectory(const QString& dir)
{
    // set() receives a whole ConfigValues, so the current values are copied and one is changed.
    core::ConfigValues v = core::config().values();
    v.importDirectory = dir;
    core::config().set(v);
}

void setReceivedDirectory(const QString& dir)
{
    core::ConfigValues v = core::config().values();
    v.receivedDirectory = dir;
    core::config().set(v);
}

} // namespace qor::test
