#include "platform/paths/Leftovers.h"

#include "platform/failure/Failure.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qor::paths {

namespace {

// Deeper than any leftover the system makes: a planted tree ends the removal there.
constexpr int kMaxDepth = 64;

QString failure(const QString& shown, int error)
{
    return QStringLiteral("Não foi possível apagar %1: %2").arg(shown, SystemErrorText(error));
}

// The names of the folder open at `fd` (the descriptor stays open).
std::vector<std::string> namesIn(int fd, int* error)
{
    std::vector<std::string> names;
    const int own = ::dup(fd);
    DIR* d = own < 0 ? nullptr : ::fdopendir(own);
    if (!d) {
        *error = errno;
        if (own >= 0)
            ::close(own);
        return names;
    }
    ::rewinddir(d);
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    ::closedir(d);
    *error = 0;
    return names;
}

void removeEntry(int parent, const std::string& name, const QString& shown, int depth, QStringList& failed);

// Empties the folder open at `fd`, relative to it.
void empty(int fd, const QString& shown, int depth, QStringList& failed)
{
    int error = 0;
    const std::vector<std::string> names = namesIn(fd, &error);
    if (error != 0) {
        failed << failure(shown, error);
        return;
    }
    for (const std::string& n : names)
        removeEntry(fd, n, shown + '/' + QFile::decodeName(n.c_str()), depth + 1, failed);
}

void removeEntry(int parent, const std::string& name, const QString& shown, int depth, QStringList& failed)
{
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return;
        // A file or a link (ELOOP): its name goes, whatever it points to stays.
        if ((error == ENOTDIR || error == ELOOP) && (::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT))
            return;
        failed << failure(shown, error == ENOTDIR || error == ELOOP ? errno : error);
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || depth > kMaxDepth) {
        ::close(fd);
        failed << failure(shown, EPERM);
        return;
    }
    empty(fd, shown, depth, failed);
    ::close(fd);
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        failed << failure(shown, errno);
}

} // namespace

QStringList RemoveLeftovers(const QString& dir, const std::function<bool(const QString& name)>& pick)
{
    QStringList failed;
    if (dir.isEmpty())
        return failed;
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) // no folder, no leftovers
            failed << failure(dir, errno);
        return failed;
    }
    int error = 0;
    const std::vector<std::string> names = namesIn(fd, &error);
    if (error != 0)
        failed << failure(dir, error);
    const uid_t own = ::geteuid();
    for (const std::string& n : names) {
        const QString name = QFile::decodeName(n.c_str());
        if (!pick(name))
            continue;
        // What another account made in a folder we share looks like a leftover but is not ours.
        struct stat st {};
        if (::fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid != own)
            continue;
        removeEntry(fd, n, dir + '/' + name, 0, failed);
    }
    ::close(fd);
    return failed;
}

QStringList RemoveLeftover(const QString& dir, const QString& name)
{
    return RemoveLeftovers(dir, [&name](const QString& n) { return n == name; });
}

} // namespace qor::paths
