#include "reception/RoutineSupport.h"

#include "core/TextHelpers.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TempFile.h"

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

} // namespace

bool CopyWholeFile(const QString& source, const QString& target, int* sourceError)
{
    Fd in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        *sourceError = errno;
        return false;
    }
    // Exclusively under a hidden unpredictable name beside the target: a link planted there is never
    // followed, and the rename replaces the target's name, never writes through a link at it.
    paths::TempFile out(target, QStringLiteral("copiando"));
    if (!out.isOpen())
        throw FileFailure(out.error(), QFileInfo(target).absolutePath());
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *sourceError = errno;
            return false;
        }
        if (!out.write(buffer, n))
            throw FileFailure(out.error(), target);
    }
    // The copy keeps the source's modification time and owner bits, as a file copy does; never more
    // than owner-only, since the copies hold card numbers.
    struct stat st;
    if (::fstat(in.get(), &st) == 0) {
        ::fchmod(out.fd(), st.st_mode & 0700);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.fd(), times);
    }
    if (const QString e = out.commit(); !e.isEmpty())
        throw FileFailure(out.error(), target);
    return true;
}

} // namespace qor::reception
