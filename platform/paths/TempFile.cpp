#include "platform/paths/TempFile.h"

#include "platform/failure/Failure.h"
#include "platform/paths/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::paths {

namespace {
const QString kJournal = QStringLiteral("-journal");

QString writeError(const QString& target, int err)
{
    return QStringLiteral("Não foi possível gravar %1: %2").arg(target, SystemErrorText(err));
}

QRegularExpression namePattern(const QString& tag)
{
    const QString t = tag.isEmpty() ? QStringLiteral("[^.]+") : QRegularExpression::escape(tag);
    return QRegularExpression(QStringLiteral("^\\.(.+)\\.") + t + QStringLiteral("\\.[A-Za-z0-9]{6}(-journal)?$"));
}
} // namespace

namespace {
QString gFixedSuffix; // tests: the name a run will use, known ahead so a link can be planted there
}

TempFile::TempFile(const QString& target, const QString& tag) : target_(target)
{
    const QFileInfo info(target);
    const QString suffix = gFixedSuffix.isEmpty() ? QStringLiteral("XXXXXX") : gFixedSuffix;
    QByteArray name = QFile::encodeName(
        QDir(info.absolutePath()).filePath(QStringLiteral(".") + info.fileName() + '.' + tag + '.' + suffix));
    // mkstemp opens with O_CREAT|O_EXCL and mode 0600; so does the fixed name of a test.
    fd_ = gFixedSuffix.isEmpty() ? ::mkostemp(name.data(), O_CLOEXEC)
                                 : ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    path_ = QFile::decodeName(name);
}

TempFile::~TempFile()
{
    discard();
}

TempFile::TempFile(TempFile&& other) noexcept
    : target_(std::move(other.target_)), path_(std::exchange(other.path_, {})), fd_(std::exchange(other.fd_, -1)),
      error_(other.error_)
{
}

TempFile& TempFile::operator=(TempFile&& other) noexcept
{
    if (this != &other) {
        discard();
        target_ = std::move(other.target_);
        path_ = std::exchange(other.path_, {});
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
    }
    return *this;
}

bool TempFile::write(const char* data, qint64 size)
{
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

QString TempFile::copyFrom(const QString& source)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(source, FileErrorText(in));
    // In the kernel, without passing the bytes through this process, where the file systems allow.
    bool copied = false;
    for (bool first = true;; first = false) {
        const ssize_t n = ::copy_file_range(in.handle(), nullptr, fd_, nullptr, size_t(1) << 30, 0);
        if (n > 0)
            continue;
        if (n == 0) {
            // Nothing at all from a file that has bytes: a file system that copies none this way.
            copied = !first || in.size() == 0;
            break;
        }
        if (errno == EINTR)
            continue;
        if (!first || (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)) {
            error_ = errno;
            return writeError(target_, error_);
        }
        break; // not supported here: through a buffer
    }
    QByteArray buffer(copied ? 0 : 1 << 16, Qt::Uninitialized);
    while (!copied) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(source, FileErrorText(in));
        if (n == 0)
            break;
        if (!write(buffer.constData(), n))
            return writeError(target_, error_);
    }
    // The copy keeps the time its original was written.
    const qint64 ms = QFileInfo(source).lastModified().toMSecsSinceEpoch();
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1000000L}};
    if (::futimens(fd_, times) != 0) {
        error_ = errno;
        return writeError(target_, error_);
    }
    return {};
}

bool TempFile::closeFd()
{
    if (fd_ < 0)
        return true;
    const int fd = std::exchange(fd_, -1);
    // An empty file has no data to flush (a name reserved for a writer that opens it itself): a
    // flush would only wait for the disk.
    struct stat st {};
    bool ok = (::fstat(fd, &st) == 0 && st.st_size == 0) || syncDescriptor(fd);
    if (!ok)
        error_ = errno;
    if (::close(fd) != 0 && ok) {
        error_ = errno;
        ok = false;
    }
    return ok;
}

QString TempFile::commit()
{
    if (!isOpen())
        return writeError(target_, error_);
    // Our own descriptor's flush is the file's; a library that wrote the name itself is flushed
    // by the rename.
    const bool ownDescriptor = fd_ >= 0;
    if (!closeFd()) {
        const QString e = writeError(target_, error_);
        discard();
        return e;
    }
    const QString e = renameDurably(path_, target_, ownDescriptor);
    if (!e.isEmpty()) {
        error_ = errno;
        discard();
        return e;
    }
    QFile::remove(path_ + kJournal);
    path_.clear();
    return {};
}

QString TempFile::keep()
{
    closeFd();
    return std::exchange(path_, {});
}

void TempFile::discard() noexcept
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (path_.isEmpty())
        return;
    ::unlink(QFile::encodeName(path_).constData());
    ::unlink(QFile::encodeName(path_ + kJournal).constData());
    path_.clear();
}

QStringList TempFile::leftovers(const QString& dir, const QString& tag)
{
    const QRegularExpression re = namePattern(tag);
    QStringList out;
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& n : names)
        if (re.match(n).hasMatch())
            out << QDir(dir).filePath(n);
    return out;
}

QString TempFile::targetName(const QString& fileName, const QString& tag)
{
    const QRegularExpressionMatch m = namePattern(tag).match(fileName);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString TempFile::makeFolder(const QString& target, const QString& tag, int* error)
{
    const QFileInfo info(target);
    QByteArray name =
        QFile::encodeName(QDir(info.absolutePath())
                              .filePath(QStringLiteral(".") + info.fileName() + '.' + tag + '.' +
                                        (gFixedSuffix.isEmpty() ? QStringLiteral("XXXXXX") : gFixedSuffix)));
    // mkdtemp makes the folder 0700 and never takes an existing name; nor does a test's fixed one.
    if (gFixedSuffix.isEmpty() ? !::mkdtemp(name.data()) : ::mkdir(name.constData(), 0700) != 0) {
        if (error)
            *error = errno;
        return {};
    }
    return QFile::decodeName(name);
}

namespace testing {
void setFixedSuffix(const QString& suffix)
{
    gFixedSuffix = suffix;
}
} // namespace testing

QString writeFileAtomically(const QString& target, const QByteArray& data)
{
    TempFile f(target);
    if (!f.isOpen() || !f.write(data))
        return writeError(target, f.error());
    return f.commit();
}

} // namespace qor::paths
