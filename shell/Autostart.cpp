/*
 * Makes the desktop entry that starts the scheduler at log-on and chooses the folder for it. The
 * program path passes through two layers of escaping, first as an Exec argument and then as a
 * string value, before the text is written in one atomic step.
 */
#include "shell/Autostart.h"

#include "platform/paths/TempFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

namespace qor::shell {

namespace {
// One argument of an Exec line: quoted only when it holds a character the launcher would split or
// interpret, so an ordinary folder gives the plain path.
QString execArgument(QString arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // A single % would begin a field code in an Exec line, so a folder "50%" is written as "50%%".
    arg.replace('%', QStringLiteral("%%"));
    bool quote = false;
    for (QChar c : arg)
        quote = quote || reserved.contains(c);
    if (!quote)
        return arg;
    QString out = QStringLiteral("\"");
    for (QChar c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// Escapes of the entry file's string values.
QString entryValue(QString v)
{
    // Backslashes go first; done later, this would double the ones the next replacements add.
    v.replace('\\', QStringLiteral("\\\\"));
    v.replace('\n', QStringLiteral("\\n"));
    v.replace('\t', QStringLiteral("\\t"));
    v.replace('\r', QStringLiteral("\\r"));
    return v;
}
} // namespace

QString SchedulerAutostartFolder()
{
    QString machine = qEnvironmentVariable("XDG_CONFIG_DIRS").section(':', 0, 0);
    // An unset variable and a relative first entry both fall back to the standard folder.
    if (machine.isEmpty() || !QDir::isAbsolutePath(machine))
        machine = QStringLiteral("/etc/xdg");
    machine = QDir(machine).filePath(QStringLiteral("autostart"));
    // Creating a file in a directory takes write and search permission, hence both flags.
    if (QFileInfo(machine).isDir() && ::access(QFile::encodeName(machine).constData(), W_OK | X_OK) == 0)
        return machine;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart"));
}

QString SchedulerAutostartEntry(const QString& appPath)
{
    const QString program = QDir(appPath).filePath(QStringLiteral("qor_scheduler_corp"));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=qor_scheduler_corp\n"
                          "Exec=%1\n"
                          "Terminal=false\n")
        .arg(entryValue(execArgument(program)));
}

QString WriteSchedulerAutostart(const QString& folder, const QString& appPath, int* errorNumber)
{
    auto fail = [&](int number, const QString& text) {
        if (errorNumber)
            *errorNumber = number;
        return text;
    };
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return fail(QFileDevice::OpenError,
                    QStringLiteral("Não foi possível criar a pasta de início automático \"%1\".").arg(folder));
    const QString path = QDir(folder).filePath(kSchedulerAutostartFile);
    const QString e = paths::writeFileAtomically(path, SchedulerAutostartEntry(appPath).toUtf8());
    // An empty text means success, and *errorNumber is then left untouched.
    return e.isEmpty() ? e : fail(QFileDevice::WriteError, e);
}

} // namespace qor::shell
