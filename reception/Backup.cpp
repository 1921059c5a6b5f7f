#include "reception/Backup.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/RunRows.h"
#include "core/Session.h"
#include "core/SetupFolders.h"
#include "platform/clock/Clock.h"
#include "platform/paths/Leftovers.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TempFile.h"
#include "platform/progress/Progress.h"
#include "platform/ui/Ui.h"
#include "reception/RoutineSupport.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <sys/stat.h>

namespace qor::reception {

namespace {

int gLockWait = db::Database::kBusyTimeoutMs;
const QString kBackupTag = QStringLiteral("copiando");
const QString kRemovingTag = QStringLiteral("apagando");

// Engine codes of a lock that another connection kept past the wait.
bool lockedOut(int code)
{
    const int primary = code & 0xff;
    return primary == 5 /* SQLITE_BUSY */ || primary == 6 /* SQLITE_LOCKED */;
}

void makeFolder(const QString& path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0)
        throw FileFailure(errno, path);
}

void refuse(const QString& text)
{
    ui::MsgBox(text, ui::Critical | ui::OKOnly, ui::kAppTitle);
}

// One step of the progress, then the fixed pause.
void step(const QString& status, const QString& file)
{
    progress::ProgressStatus(status);
    progress::ProgressFile(file);
    progress::IncrementaProgressBar(1);
    ui::DoEvents();
    ui::Pause(1000);
}

// A database through the online backup with its key; a file that is no database of that key,
// byte for byte. False when the file was left out: in use past the wait, or unreadable.
bool copyDatabaseFile(const QString& source, const db::Key& key, const QString& target)
{
    std::optional<db::Database> from;
    try {
        from.emplace(db::Database::open(source, key, db::Mode::ReadOnly, gLockWait));
    } catch (const db::Error& e) {
        if (e.number() != ::qor::Failure::kBadPassword) // no database of this key: copied as it is
            return false;
    }
    if (!from) {
        int sourceError = 0;
        return CopyWholeFile(source, target, &sourceError);
    }
    try {
        from->backupTo(target, key);
    } catch (const db::Error& e) {
        // A lock kept past the wait leaves the file out; any other failure ends the backup.
        if (lockedOut(e.code()))
            return false;
        throw;
    }
    return true;
}

bool copyPlainFile(const QString& source, const QString& target)
{
    int sourceError = 0;
    return CopyWholeFile(source, target, &sourceError);
}

bool hasImportedEntry(const QString& folder)
{
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(QLatin1String("IMPORTADOS"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// What killed runs left in `folder`: a backup being written, an older one being removed. The
// folder may be shared with other accounts: nothing there is followed.
QStringList removeLeftovers(const QString& folder)
{
    return paths::RemoveLeftovers(folder, [](const QString& name) {
        return !paths::TempFile::targetName(name, kBackupTag).isEmpty() ||
               !paths::TempFile::targetName(name, kRemovingTag).isEmpty();
    });
}

// The configured backup folder, as the run resolves it; empty when none is set.
QString backupFolder(const core::ConfigValues& config)
{
    const QString configured = config.bkpDirectory.trimmed();
    if (configured.isEmpty() || QDir::isRelativePath(configured))
        return {};
    QString base = paths::resolveExisting(QDir::cleanPath(configured));
    if (base.endsWith('/'))
        base.chop(1);
    return base;
}

// Removes the hidden folder a backup was being written to unless the run let it go.
class Building {
public:
    explicit Building(QString path) : path_(std::move(path)) {}
    ~Building()
    {
        if (!path_.isEmpty())
            paths::RemoveLeftover(QFileInfo(path_).absolutePath(), QFileInfo(path_).fileName());
    }
    Building(const Building&) = delete;
    Building& operator=(const Building&) = delete;
    void release() { path_.clear(); }

private:
    QString path_;
};

// Every backup folder of the application's BKP folder but the new one. Links are never
// followed: only real folders lying there go. Each first leaves its dated name in one step (a
// rename over an empty hidden folder), so that a removal cut short never leaves a dated folder
// with part of a backup. Whatever resists removal stays.
void removeOlderBackups(const QString& root, const QString& keep)
{
    const QString kept = QFileInfo(keep).canonicalFilePath();
    const QFileInfoList folders = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& f : folders) {
        if (!hasImportedEntry(f.filePath()) || f.canonicalFilePath() == kept)
            continue;
        const QString gone = paths::TempFile::makeFolder(f.filePath(), kRemovingTag);
        if (gone.isEmpty())
            continue;
        if (std::rename(QFile::encodeName(f.filePath()).constData(), QFile::encodeName(gone).constData()) != 0) {
            QDir().rmdir(gone);
            continue;
        }
        paths::RemoveLeftover(root, QFileInfo(gone).fileName());
    }
}

// The configured import folder when it names a folder by an absolute path; empty otherwise.
QString importFolder(const QString& configured)
{
    const QString dir = configured.trimmed();
    if (dir.isEmpty() || QDir::isRelativePath(dir))
        return {};
    return paths::resolveExisting(QDir::cleanPath(dir));
}

BackupEnd backup()
{
    // 1. The folder of the older backups.
    const QString oldBackups = core::bkpFolder();
    if (!QFileInfo(oldBackups).isDir())
        throw FileFailure(QFileInfo::exists(oldBackups) ? ENOTDIR : ENOENT, oldBackups);

    // 2. The run begins.
    qint64 run = 0;
    {
        db::Database index = core::openIndex();
        run = core::BeginRun(index, core::Routine::Backup);
    }

    // 3. and 4. The folder's name (date and time read at once) and the configured base.
    const QString name = BackupName(Clock::now());
    const core::ConfigValues config = core::config().values();
    const QString base = backupFolder(config);
    if (base.isEmpty()) {
        refuse(kBackupNotConfigured);
        return BackupEnd::Refused;
    }

    // 5. Another connection holds the index database.
    if (db::isInUse(core::indexDbPath())) {
        refuse(kBackupInUse);
        return BackupEnd::Refused;
    }

    // 6. and 7. The dated folder and its IMPORTADOS.
    const QString folder = base + '/' + name;
    if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink()) {
        refuse(QStringLiteral("Impossível continuar BACKUP. A pasta [") + folder + QStringLiteral("] Já existe."));
        return BackupEnd::Refused;
    }
    // The copies go into a hidden folder that takes the dated name only once complete: a dated
    // folder is always a whole backup. What a run cut short left is removed first.
    removeLeftovers(base);
    removeLeftovers(oldBackups);
    int error = 0;
    const QString building = paths::TempFile::makeFolder(folder, kBackupTag, &error);
    if (building.isEmpty())
        throw FileFailure(error, folder);
    // A failure from here on takes the partial copy with it.
    Building partial(building);
    const QString imported = building + QStringLiteral("/IMPORTADOS");
    makeFolder(imported);

    // 8. and 9. What is to be copied, and the progress window.
    const QString source = importFolder(config.importDirectory);
    const QStringList texts = paths::listFiles(source, {QStringLiteral("*.txt")});
    const QStringList databases = paths::listFiles(source, {QStringLiteral("*.dat")});
    const int n = int(texts.size() + databases.size());
    progress::IniciaProgressBar(0, n + 4);
    progress::ProgressCaption(kBackupCaption);
    const char* letters[10] = {"", "B", "A", "C", "K", "U", "P", "", "", ""};
    for (int i = 0; i < 10; ++i)
        progress::ProgressLetter(i, QString::fromLatin1(letters[i]));
    progress::ProgressToFront();

    // 10. to 13. The copies; a file left out keeps the older backups.
    progress::ProgressStatus(QStringLiteral("Preparando Arquivo a Copiar"));
    progress::IncrementaProgressBar(1);
    ui::DoEvents();
    ui::Pause(1000);

    const QString copying = QStringLiteral("Copiando Arquivos");
    step(copying, QStringLiteral("VemlaIndex.dat"));
    bool complete =
        copyDatabaseFile(core::indexDbPath(), core::indexKey(), building + QStringLiteral("/VemlaIndex.dat"));
    for (const QString& f : texts) {
        step(copying, f);
        complete &= copyPlainFile(source + '/' + f, imported + '/' + f);
    }
    for (const QString& f : databases) {
        step(copying, f);
        complete &= copyDatabaseFile(source + '/' + f, core::modelKey(), imported + '/' + f);
    }

    if (!paths::syncFile(imported))
        throw FileFailure(errno, imported);
    if (const QString e = paths::renameDurably(building, folder); !e.isEmpty())
        throw Failure(Failure::kPathFileAccess, e);
    partial.release();

    // 14. and 15. The older backups.
    step(QStringLiteral("Apagando BKP Antigo"), QString());
    if (complete)
        removeOlderBackups(oldBackups, folder);

    // 16. and 17. The end; the bar reaches its maximum and the window closes itself.
    step(QStringLiteral("Finalizando"), QString());
    {
        db::Database index = core::openIndex();
        core::EndRun(index, core::Routine::Backup, run);
    }
    return BackupEnd::Done;
}

} // namespace

QString BackupName(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy.MM.dd_HH.mm.ss"));
}

void SetBackupLockWait(int ms)
{
    gLockWait = ms;
}

BackupEnd MakeBKP()
{
    const auto busy = core::StartRun();
    if (!busy)
        return BackupEnd::Busy;
    QString failure;
    try {
        return backup();
    } catch (const std::exception& e) {
        failure = FormatFailure(e, FailureLayout::NumberDashText);
    }
    // The progress window, when shown, stays as it was.
    refuse(failure + kBackupFailureTail);
    return BackupEnd::Failed;
}

QStringList BackupLeftovers(const QSet<QString>&)
{
    QStringList failed = removeLeftovers(core::bkpFolder());
    if (const QString base = backupFolder(core::config().values()); !base.isEmpty())
        failed << removeLeftovers(base);
    return failed;
}

void RunBackup()
{
    MakeBKP();
}

int RunUnattendedBackup()
{
    return MakeBKP() == BackupEnd::Done ? 0 : 1;
}

} // namespace qor::reception
