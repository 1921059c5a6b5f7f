#include "export/TextExportFile.h"

#include "core/TextHelpers.h"
#include "import/Cp1252.h"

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
    buffer_.reserve(kChunk + 1024);
    // Hidden, owner-only (the files hold card numbers) and made exclusively: a link planted at the
    // name is never followed, and no "*.txt" listing sees the file while it is written.
    temp_ = paths::TempFile(target, QStringLiteral("gravando"));
    failed_ = !temp_.isOpen();
    return !failed_;
}

bool TextExportFile::line(const QString& text)
{
    if (failed_ || !temp_.isOpen())
        return false;
    buffer_ += import::cp1252::encode(text);
    buffer_ += "\r\n";
    return buffer_.size() < kChunk || flush();
}

bool TextExportFile::utf8Line(std::string_view utf8)
{
    if (!core::IsAscii(utf8))
        return line(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    if (failed_ || !temp_.isOpen())
        return false;
    buffer_.append(utf8.data(), qsizetype(utf8.size()));
    buffer_ += "\r\n";
    return buffer_.size() < kChunk || flush();
}

bool TextExportFile::flush()
{
    if (!temp_.write(buffer_)) {
        failed_ = true;
        return false;
    }
    buffer_.clear();
    return true;
}

bool TextExportFile::commit(paths::FolderSync folder)
{
    if (failed_ || !temp_.isOpen() || !flush()) {
        discard();
        return false;
    }
    failed_ = !temp_.commit(folder).isEmpty();
    return !failed_;
}

void TextExportFile::discard() noexcept
{
    temp_.discard();
    buffer_.clear();
}

} // namespace qor::exporting
