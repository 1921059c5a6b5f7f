#include "export/TextExportFile.h"

#include "import/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace qor::exporting {

namespace {
// Bytes gathered before one write to the file.
constexpr qsizetype kChunk = 64 * 1024;
} // namespace

TextExportFile::~TextExportFile()
{
    discard();
}

bool TextExportFile::open(const QString& target)
{
    discard();
    target_ = target;
    failed_ = false;
    buffer_.clear();
    buffer_.reserve(kChunk + 1024);
    const QFileInfo info(target);
    // A hidden name that matches no "*.txt" listing while it is being written.
    temp_ = QFile::encodeName(QDir(info.path()).filePath(QStringLiteral(".") + info.fileName() + ".XXXXXX"));
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) {
        temp_.clear();
        failed_ = true;
        return false;
    }
    // Owner-only, as mkstemp makes it: the files hold card numbers.
    return true;
}

bool TextExportFile::line(const QString& text)
{
    if (failed_ || fd_ < 0)
        return false;
    buffer_ += import::cp1252::encode(text);
    buffer_ += "\r\n";
    return buffer_.size() < kChunk || flush();
}

bool TextExportFile::flush()
{
    const char* p = buffer_.constData();
    qsizetype left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        p += n;
        left -= n;
    }
    buffer_.clear();
    return true;
}

bool TextExportFile::commit()
{
    if (failed_ || fd_ < 0 || !flush()) {
        discard();
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(temp_.constData(), QFile::encodeName(target_).constData()) != 0) {
        ::unlink(temp_.constData());
        temp_.clear();
        failed_ = true;
        return false;
    }
    temp_.clear();
    return true;
}

void TextExportFile::discard() noexcept
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.isEmpty()) {
        ::unlink(temp_.constData());
        temp_.clear();
    }
    buffer_.clear();
}

} // namespace qor::exporting
