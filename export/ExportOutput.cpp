/*
 * Writes an export under a temporary name reserved for its target, either as code page text or as
 * workbook rows. The header goes first, then the records, then the trailer, and finish() closes
 * the file so that the run's commit can rename it. Both kinds share the base class's ownership of
 * the temporary file: until the output is held, discarding or destroying it removes that file, and
 * the target itself is not touched here. Write errors leave as exceptions, with cleanup left to
 * the destructors.
 */
#include "export/ExportOutput.h"

#include "export/ExportFailure.h"
#include "import/Cp1252.h"
#include "platform/paths/Leftovers.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TempFile.h"
#include "platform/sheet/SheetWriter.h"

#include <QByteArray>
#include <QDir>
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

class TextOutput : public ExportOutput {
public:
    explicit TextOutput(const QString& target) : ExportOutput(target)
    {
        // Without O_CREAT this opens only the file the base constructor has already reserved;
        // O_NOFOLLOW refuses a symbolic link at that name.
        fd_ = ::open(local(temp_).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
        if (fd_ < 0)
            throw FileFailure(errno, QFileInfo(target).absolutePath());
        buffer_.reserve(kBuffer + 4096);
    }
    // The base destructor cannot reach this override, so the descriptor has to be closed from
    // here.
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
        // The line end precedes every record but the first, so the last stays unterminated: "a"
        // and "b" give "a\r\nb".
        if (records_++ > 0)
            put(kLineEnd);
        put(line);
    }
    void trailer(const QString& line, const QStringList&) override
    {
        if (line.trimmed().isEmpty())
            return;
        // Ends an unterminated last record first. Directly after a header, or in an empty file,
        // nothing is added, so no blank line appears.
        if (!empty_ && !endsWithLineEnd_)
            put(kLineEnd);
        put(line);
        put(kLineEnd);
    }
    bool wantsCells() const override { return false; }
    void finish() override
    {
        // Buffered bytes must reach the descriptor before fsync, and the disk before the commit
        // records the rename.
        flush();
        if (::fsync(fd_) != 0)
            fail(errno);
        // fd_ is cleared before closing, so the discard() that follows a failed close does not
        // close the same number again.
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
        ExportOutput::discard();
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
        // One byte per UTF-16 unit, so the final size is known before encoding.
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
            // A write may take only part: with 65536 bytes left and 40000 accepted, the next round
            // sends the other 25536.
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

    int fd_ = -1;
    QByteArray buffer_;
    qint64 records_ = 0;
    bool empty_ = true;
    bool endsWithLineEnd_ = false;
};

class WorkbookOutput : public ExportOutput {
public:
    explicit WorkbookOutput(const QString& target) : ExportOutput(target)
    {
        const QFileInfo fi(target);
        if (!QFileInfo(fi.absolutePath()).isDir())
            throw FileFailure(ENOENT, fi.absolutePath());
        check(writer_.open(temp_));
    }
    ~WorkbookOutput() override { discard(); }

    bool wantsCells() const override { return true; }
    void header(const QString&, const QStringList& cells) override { row(1, cells); }
    // The header owns row 1 even when absent. Three records fill rows 2 to 4, and the trailer then
    // takes row 5.
    void record(const QString&, const QStringList& cells) override { row(2 + records_++, cells); }
    void trailer(const QString&, const QStringList& cells) override { row(2 + records_, cells); }
    void finish() override
    {
        // Set before the attempt, so a failed close is not followed by writer_.discard().
        closed_ = true;
        check(writer_.close());
        if (!paths::syncFile(temp_))
            throw FileFailure(EIO, target());
    }
    void discard() noexcept override
    {
        if (!closed_)
            writer_.discard();
        ExportOutput::discard();
    }

private:
    void row(qint64 r, const QStringList& cells)
    {
        if (r > sheet::kMaxRows)
            check(sheet::kRowLimitMessage);
        // Empty cells are skipped but still count, so later cells keep their columns; the writer
        // numbers columns from 1.
        for (int c = 0; c < cells.size(); ++c)
            if (!cells[c].isEmpty() && !writer_.text(qint32(r), c + 1, cells[c]))
                check(writer_.error());
    }
    static void check(const QString& error)
    {
        // The writer reports by text, and an empty text means success.
        if (!error.isEmpty())
            throw Failure(Failure::kPathFileAccess, error);
    }

    sheet::Writer writer_;
    qint64 records_ = 0;
    bool closed_ = false;
};

} // namespace

ExportOutput::ExportOutput(const QString& target) : target_(target)
{
    paths::TempFile reserved(target, kExportTag);
    if (!reserved.isOpen())
        throw FileFailure(reserved.error(), QFileInfo(target).absolutePath());
    // keep() lets the reserved file outlive this local object; from here the output must remove
    // it.
    temp_ = reserved.keep();
}

ExportOutput::~ExportOutput()
{
    // Also runs when a derived constructor throws, which removes the reserved file then too.
    ExportOutput::discard();
}

void ExportOutput::checkTarget() const
{
    // A missing target or an existing regular file passes. The commit calls this inside its
    // transaction, where a folder at the name can still roll the marks back.
    const QFileInfo info(target_);
    if (info.exists() && !info.isFile())
        throw FileFailure(EISDIR, target_);
}

void ExportOutput::discard() noexcept
{
    // A held file belongs to the pending rename. The cleared name makes repeated calls harmless,
    // as both destructors come through here.
    if (held_ || temp_.isEmpty())
        return;
    ::unlink(local(temp_).constData());
    temp_.clear();
}

QStringList RemoveExportLeftovers(const QString& folder, const QSet<QString>& held, const QString& name)
{
    // True means remove. Held names are spared first, since a recorded rename still needs them; an
    // empty `name` matches leftovers of every target.
    return paths::RemoveLeftovers(folder, [&](const QString& f) {
        if (held.contains(f))
            return false;
        const QString target = paths::TempFile::targetName(f, kExportTag);
        if (!target.isEmpty())
            return name.isEmpty() || target == name;
        // The names earlier versions used.
        for (const char* ending : {".exportando", ".anterior"})
            if (name.isEmpty() ? f.startsWith('.') && f.endsWith(QLatin1String(ending)) : f == '.' + name + ending)
                return true;
        return false;
    });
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
