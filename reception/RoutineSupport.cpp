#include "reception/RoutineSupport.h"

#include "core/TextHelpers.h"
#include "platform/paths/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::reception {

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now; false (errno set) when the data did not reach the file.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

bool CopyWholeFile(const QString& source, const QString& target, int* sourceError)
{
    Fd in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        *sourceError = errno;
        return false;
    }
    static int serial = 0;
    const QFileInfo info(target);
    const QString temp = info.dir().filePath(
        QStringLiteral(".%1.%2-%3.part").arg(info.fileName()).arg(QCoreApplication::applicationPid()).arg(serial++));
    const QByteArray tempName = QFile::encodeName(temp);
    Fd out(::open(tempName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (out.get() < 0)
        throw FileFailure(errno, info.absolutePath());
    auto fail = [&](int err, const QString& path) {
        ::unlink(tempName.constData());
        return FileFailure(err, path);
    };
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *sourceError = errno;
            ::unlink(tempName.constData());
            return false;
        }
        if (!writeAll(out.get(), buffer, n))
            throw fail(errno, target);
    }
    // The copy keeps the source's permissions and modification time, as a file copy does.
    struct stat st;
    if (::fstat(in.get(), &st) == 0) {
        ::fchmod(out.get(), st.st_mode & 07777);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.get(), times);
    }
    if (::fsync(out.get()) != 0 || !out.close())
        throw fail(errno, target);
    if (::rename(tempName.constData(), QFile::encodeName(target).constData()) != 0)
        throw fail(errno, target);
    return true;
}

} // namespace qor::reception
