#include "export/ExportOutput.h"

#include "export/ExportFailure.h"
#include "import/Cp1252.h"
#include "platform/sheet/SheetWriter.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qor::exporting {

namespace {

QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

QString besideTarget(const QString& target, const QString& ending)
{
    const QFileInfo fi(target);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + ending;
}

class TextOutput : public ExportOutput {
public:
    explicit TextOutput(const QString& target) : ExportOutput(target), temp_(besideTarget(target, ".exportando"))
    {
        fd_ = ::open(local(temp_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw FileFailure(errno, QFileInfo(target).absolutePath());
        buffer_.reserve(kBuffer + 4096);
    }
    ~TextOutput() override { discard(); }

    void header(const QString& line, const QStringList&) override
    {
        if (line.trimmed().isEmpty())
            return;
        put(line);
        put(kLineEnd);
    }
    void record(const QString& line, const QStringList&) override
    {
        if (records_++ > 0)
            put(kLineEnd);
        put(line);
    }
    void trailer(const QString& line, const QStringList&) override
    {
        if (line.trimmed().isEmpty())
            return;
        if (!empty_ && !endsWithLineEnd_)
            put(kLineEnd);
        put(line);
        put(kLineEnd);
    }
    bool wantsCells() const override { return false; }
    void finish() override
    {
        flush();
        if (::fsync(fd_) != 0)
            fail(errno);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            fail(errno);
    }
    void discard() noexcept override
    {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        if (!renamed_)
            ::unlink(local(temp_).constData());
    }

protected:
    void rename() override
    {
        if (::rename(local(temp_).constData(), local(target()).constData()) != 0)
            fail(errno);
        renamed_ = true;
    }

private:
    static constexpr qsizetype kBuffer = 1 << 16;
    inline static const QString kLineEnd = QStringLiteral("\r\n");

    void put(const QString& text)
    {
        if (text.isEmpty())
            return;
        // ASCII goes straight into the buffer; the code page's table serves the rest.
        const qsizetype at = buffer_.size();
        buffer_.resize(at + text.size());
        char* out = buffer_.data() + at;
        const QChar* in = text.constData();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = in[i].unicode();
            out[i] = c < 0x80 ? char(c) : import::cp1252::encode(QString(in[i])).at(0);
        }
        empty_ = false;
        endsWithLineEnd_ = text.endsWith(u'\n');
        if (buffer_.size() >= kBuffer)
            flush();
    }
    void flush()
    {
        const char* p = buffer_.constData();
        qsizetype left = buffer_.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, size_t(left));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail(errno);
            }
            p += n;
            left -= n;
        }
        buffer_.clear();
    }
    [[noreturn]] void fail(int error) { throw FileFailure(error, target()); }

    QString temp_;
    int fd_ = -1;
    QByteArray buffer_;
    qint64 records_ = 0;
    bool empty_ = true;
    bool endsWithLineEnd_ = false;
    bool renamed_ = false;
};

class WorkbookOutput : public ExportOutput {
public:
    explicit WorkbookOutput(const QString& target) : ExportOutput(target)
    {
        const QFileInfo fi(target);
        if (!QFileInfo(fi.absolutePath()).isDir())
            throw FileFailure(ENOENT, fi.absolutePath());
        check(writer_.open(target));
    }
    ~WorkbookOutput() override { discard(); }

    bool wantsCells() const override { return true; }
    void header(const QString&, const QStringList& cells) override { row(1, cells); }
    void record(const QString&, const QStringList& cells) override { row(2 + records_++, cells); }
    void trailer(const QString&, const QStringList& cells) override { row(2 + records_, cells); }
    void finish() override {}
    void discard() noexcept override
    {
        if (!closed_)
            writer_.discard();
    }

protected:
    void rename() override
    {
        closed_ = true;
        check(writer_.close());
    }

private:
    void row(qint64 r, const QStringList& cells)
    {
        if (r > sheet::kMaxRows)
            check(sheet::kRowLimitMessage);
        for (int c = 0; c < cells.size(); ++c)
            if (!cells[c].isEmpty() && !writer_.text(qint32(r), c + 1, cells[c]))
                check(writer_.error());
    }
    static void check(const QString& error)
    {
        if (!error.isEmpty())
            throw Failure(Failure::kPathFileAccess, error);
    }

    sheet::Writer writer_;
    qint64 records_ = 0;
    bool closed_ = false;
};

} // namespace

ExportOutput::~ExportOutput() = default;

void ExportOutput::publish()
{
    // A hard link keeps the old file under a second name while the new one takes the target's.
    backup_ = besideTarget(target_, ".anterior");
    ::unlink(local(backup_).constData());
    if (QFileInfo(target_).isFile() && ::link(local(target_).constData(), local(backup_).constData()) != 0 &&
        !QFile::copy(target_, backup_))
        throw FileFailure(errno, target_);
    if (!QFileInfo::exists(backup_))
        backup_.clear();
    try {
        rename();
    } catch (...) {
        keep();
        throw;
    }
    published_ = true;
}

void ExportOutput::restore() noexcept
{
    if (!published_)
        return;
    if (!backup_.isEmpty())
        ::rename(local(backup_).constData(), local(target_).constData());
    else
        ::unlink(local(target_).constData());
    backup_.clear();
    published_ = false;
}

void ExportOutput::keep() noexcept
{
    if (!backup_.isEmpty())
        ::unlink(local(backup_).constData());
    backup_.clear();
}

std::unique_ptr<ExportOutput> OpenTextOutput(const QString& target)
{
    return std::make_unique<TextOutput>(target);
}

std::unique_ptr<ExportOutput> OpenWorkbookOutput(const QString& target)
{
    return std::make_unique<WorkbookOutput>(target);
}

} // namespace qor::exporting
