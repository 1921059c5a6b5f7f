/*
 * Finds files whose paths come with backslashes or in the wrong letter case, and copies, syncs,
 * renames and recognises files. resolve walks a path name by name through findNoCase, while app
 * and resolveExisting supply its starting folder. The installation folder behind app is shared by
 * the whole process and must be set before app is used. For a lasting replacement, the content is
 * synced before renameDurably gives the file its final name.
 */
#include "platform/paths/Paths.h"

#include "platform/failure/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qor::platform {
namespace {
// While this is empty, app resolves from the root folder. It has no lock, so it must be set before
// other threads read it.
QString gInstallation;
}
void setInstallation(const QString& folder)
{
    gInstallation = folder;
}
const QString& installation()
{
    return gInstallation;
}
} // namespace qor::platform

namespace qor::paths {

namespace {
QString findNoCase(const QString& dir, const QString& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return name;
    // An exact match wins, so where "Dados" and "DADOS" both exist, the one asked for is used.
    if (QFileInfo::exists(QDir(dir).filePath(name)))
        return name;
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    // A name that is not there comes back as written, which lets callers build the path of a file
    // still to be created.
    return name;
}
} // namespace

// With base "/opt/app", tail "Dados\A.TXT" and "dados/a.txt" on the disk, the result is
// "/opt/app/dados/a.txt". The base itself is used as given, without matching its case.
QString resolve(const QString& base, const QString& tail)
{
    QString cur = base;
    const QStringList parts = QString(tail).replace('\\', '/').split('/', Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        QString name = findNoCase(cur.isEmpty() ? QStringLiteral("/") : cur, p);
        cur = cur.endsWith('/') ? cur + name : cur + '/' + name;
    }
    return cur;
}

QString app(const QString& tail)
{
    return resolve(platform::installation(), tail);
}

QString resolveExisting(const QString& path)
{
    QString p = QString(path).replace('\\', '/');
    // A relative path is resolved from "." and the leading "./" is then cut off, so it stays
    // relative; an empty path stays empty.
    return p.startsWith('/') ? resolve(QString(), p) : resolve(".", p).mid(2);
}

QStringList listFiles(const QString& dir, const QStringList& patterns)
{
    QStringList out;
    if (dir.trimmed().isEmpty())
        return out; // never the current folder
    QList<QRegularExpression> res;
    // The anchors make a pattern cover the whole name: "*.txt" takes "A.TXT" but not "a.txt.bak".
    for (const QString& p : patterns)
        res << QRegularExpression(
            QRegularExpression::wildcardToRegularExpression(p, QRegularExpression::UnanchoredWildcardConversion)
                .prepend("^")
                .append("$"),
            QRegularExpression::CaseInsensitiveOption);
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::System, QDir::Name);
    for (const QString& e : entries) {
        if (e.startsWith('.'))
            continue;
        // An empty pattern list accepts every name.
        bool match = res.isEmpty();
        for (const auto& re : res)
            if (re.match(e).hasMatch()) {
                match = true;
                break;
            }
        if (match)
            out << e;
    }
    // Names equal but for case are ordered by their exact characters, so the order does not depend
    // on how the folder was read.
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return out;
}

QString withSlash(const QString& dir)
{
    // An empty folder stays empty; adding a slash would turn it into the root folder.
    if (dir.isEmpty() || dir.endsWith('/'))
        return dir;
    return dir + '/';
}

bool copyKeepingTime(const QString& source, const QString& target, bool overwrite, QString* error)
{
    QFile src(source);
    if (!src.exists()) {
        if (error)
            *error = "Arquivo não encontrado: " + source;
        return false;
    }
    if (QFileInfo::exists(target)) {
        if (!overwrite) {
            if (error)
                *error = "Arquivo já existe: " + target;
            return false;
        }
        setReadOnly(target, false);
        if (!QFile::remove(target)) {
            if (error)
                *error = "Não foi possível substituir o arquivo " + target;
            return false;
        }
    }
    // QFile::copy refuses an existing target, which is why the old file had to be removed first.
    if (!src.copy(target)) {
        if (error)
            *error = "Não foi possível copiar " + source + " para " + target + ": " + FileErrorText(src);
        return false;
    }
    QFile dst(target);
    // The copy takes over the source's permissions, so a read-only source would give a target that
    // cannot be opened for writing to set its time.
    setReadOnly(target, false);
    if (!dst.open(QIODevice::ReadWrite) ||
        !dst.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime)) {
        if (error)
            *error = "Não foi possível ajustar a data de " + target;
        return false;
    }
    return true;
}

// Changes only the owner's write permission; the other permission bits are written back as they
// were read.
bool setReadOnly(const QString& path, bool readOnly)
{
    QFile f(path);
    auto perms = f.permissions();
    const auto write = QFileDevice::WriteOwner | QFileDevice::WriteUser;
    return f.setPermissions(readOnly ? (perms & ~write) : (perms | write));
}

namespace {
// Counts successful syncs only; testing::syncs reads it.
std::atomic<int> gSyncs{0};
}

bool syncFile(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    // Opening for reading is enough for fsync and also works on a folder, which renameDurably
    // relies on.
    const int fd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    if (ok)
        ++gSyncs;
    return ok;
}

// For a file the caller still has open: the descriptor is not closed, and errno is left as fsync
// set it.
bool syncDescriptor(int fd)
{
    if (::fsync(fd) != 0)
        return false;
    ++gSyncs;
    return true;
}

QString renameDurably(const QString& from, const QString& to, bool fileSynced)
{
    // The content must reach the disk before the rename, or a power cut could leave the new name
    // on an incomplete file. Pass fileSynced as true only when this has already been done.
    if (!fileSynced && !syncFile(from))
        return QStringLiteral("Não foi possível gravar %1: %2").arg(from, SystemErrorText(errno));
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return QStringLiteral("Não foi possível gravar %1: %2").arg(to, SystemErrorText(errno));
    // The new name itself outlives a power cut only once its folder is on the disk.
    syncFile(QFileInfo(to).absolutePath());
    // An empty text means that the rename took place; the result of the folder's sync is not part
    // of it.
    return {};
}

FileStamp stampOf(const QString& path)
{
    struct stat st {};
    // lstat does not follow links, so a link gets the same empty stamp as a folder or a missing
    // file.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

int renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // These two errors mean that the kernel or the file system does not support the flag, and only
    // they lead to the check below. Any other, such as EEXIST, is the answer.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat st {};
    // lstat also finds a link that points to nothing, so such a name counts as taken.
    if (::lstat(t.constData(), &st) == 0)
        return EEXIST;
    return std::rename(f.constData(), t.constData()) == 0 ? 0 : errno;
}

namespace {
qint64 regularSize(const QByteArray& path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return qint64(st.st_size);
}
} // namespace

FileIdentity identityOf(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    // The check is made on the open descriptor, so it concerns the very file that is read next,
    // even if the path is renamed meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    // The file is read in pieces of 1 MiB, so memory use does not grow with its size.
    std::vector<unsigned char> buffer(1 << 20);
    qint64 size = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return {};
        }
        if (n == 0)
            break;
        crypto_generichash_update(&state, buffer.data(), size_t(n));
        // The size is summed from the bytes read, not taken from fstat, so that size and hash
        // describe the same content if the file grows meanwhile.
        size += n;
    }
    ::close(fd);
    QByteArray sum(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(sum.data()), size_t(sum.size()));
    return {size, sum};
}

bool hasIdentity(const QString& path, const FileIdentity& id)
{
    // The cheap tests come first: a negative size matches nothing, and a file of another size is
    // rejected without reading its content.
    return id.size >= 0 && regularSize(QFile::encodeName(path)) == id.size && identityOf(path) == id;
}

namespace testing {
int syncs()
{
    return gSyncs;
}
} // namespace testing

} // namespace qor::paths
