#pragma once
// A text export file: Windows-1252 lines ended by CR LF, written under a temporary name in the
// destination folder and renamed over the target when complete. A file that is not committed
// leaves nothing behind, and an older file of the target's name stays as it was.
#include "core/PendingWork.h"
#include "platform/paths/TempFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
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
    // Everything written and the file renamed over the target, its folder flushed.
    bool commit();
    // Everything written and flushed, the file kept under its temporary name (returned; empty on
    // failure, the file then gone) for a rename that a record of its run holds.
    QString keep();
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

// The export assistant's routine: the files of its runs, named by its records.
inline const QString kAssistantRoutine = QStringLiteral("assistente");

// The files of one run of the assistant (its per-card statements, its delimited files), all in one
// folder: each written under its temporary name and flushed once, then their renames recorded in
// one commit of the index database and done, the folder flushed once for them. Before the first
// file the run finishes what an earlier run of the routine left and marks the folder, so that the
// recovery of a run cut short before its record removes its temporary files; one cut short after
// it has its files named by the next start. Nothing half named is reported as done.
class FileBatch {
public:
    FileBatch() = default;
    ~FileBatch(); // files not recorded go, and the mark
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // Finishes what an earlier run left and marks `folder`, once; before a query that reads the
    // index database is opened, as the mark writes it. Returns the error text, empty on success;
    // another folder than the one marked is refused (its files would be left out of the mark).
    QString begin(const QString& folder);
    // Opens `file` for `target` (begun in its folder first): false when the folder takes no file;
    // `error` (empty then) holds the failure of the index database or of the folder's check.
    bool open(TextExportFile& file, const QString& target, QString* error);
    // The finished file joins the run; false when it could not be written or lies outside the
    // marked folder (it is gone then).
    bool add(TextExportFile& file);
    // The files that joined take their names. Returns the error text, empty on success.
    QString finish();

private:
    void dropFiles() noexcept;

    core::PendingWork work_{kAssistantRoutine};
    bool marked_ = false;
    QString folder_;    // the marked folder, absolute and clean
    QStringList temps_; // joined, not recorded yet
};

namespace testing {
// Called once the renames of a run are committed, before they are done (a test kills there).
void setFileBatchRecordedHook(std::function<void()> hook);
} // namespace testing

} // namespace qor::exporting
