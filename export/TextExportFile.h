#pragma once
// A text export file: Windows-1252 lines ended by CR LF, written under a temporary name in the
// destination folder and renamed over the target when complete. A file that is not committed
// leaves nothing behind, and an older file of the target's name stays as it was.
#include "platform/paths/TempFile.h"

#include <QByteArray>
#include <QString>
#include <string_view>

namespace qor::exporting {

class TextExportFile {
public:
    TextExportFile() = default;
    ~TextExportFile(); // discards an uncommitted file
    TextExportFile(const TextExportFile&) = delete;
    TextExportFile& operator=(const TextExportFile&) = delete;

    // Creates the temporary file beside `target`; false when the folder takes no file.
    bool open(const QString& target);
    // Each false once a write failed (the disk is full, the file too large).
    bool line(const QString& text);
    // A line given as UTF-8 bytes: the same bytes in the file as line() of its QString.
    bool utf8Line(std::string_view utf8);
    bool emptyLine() { return line(QString()); }
    // Everything written and the file renamed over the target (its folder flushed at once, unless
    // Later: the caller flushes it once after several files).
    bool commit(paths::FolderSync folder = paths::FolderSync::Now);
    // Drops the temporary file.
    void discard() noexcept;

    const QString& target() const { return target_; }

private:
    bool flush();

    QString target_;
    paths::TempFile temp_;
    QByteArray buffer_;
    bool failed_ = false;
};

} // namespace qor::exporting
