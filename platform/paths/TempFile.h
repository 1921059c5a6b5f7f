#pragma once
// Every temporary file of the system is made here: exclusively (O_CREAT|O_EXCL, so a link planted at
// the name is never followed), owner-only, under an unpredictable hidden name in the target's own
// folder ("." + target name + "." + tag + "." + six random characters). The final rename(2) replaces
// the target's name: a link standing at the target is replaced, never written through.
#include "platform/paths/Paths.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qor::paths {

class TempFile {
public:
    TempFile() = default;
    // Makes the file beside `target`. On failure isOpen() is false and error() holds errno.
    explicit TempFile(const QString& target, const QString& tag = QStringLiteral("part"));
    ~TempFile(); // discards what was neither committed nor kept
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool isOpen() const { return !path_.isEmpty(); }
    int fd() const { return fd_; }
    int error() const { return error_; }
    const QString& path() const { return path_; }
    const QString& target() const { return target_; }

    // Writes everything, retrying short writes; false (errno kept in error()) on failure.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    // Writes the whole of `source` and gives the file its modification time. Returns an error
    // text, empty on success.
    QString copyFrom(const QString& source);

    // Flushes and closes the descriptor, keeping the file under its name: for a library (SQLite, the
    // workbook writer) that opens the reserved name itself. False when the flush or close failed.
    bool closeFd();

    // Flushes, closes and gives the file the target's name (its folder's entry flushed too). Returns
    // an error text, empty on success; on failure the temporary file is removed and error() holds errno.
    QString commit();

    // Leaves the file under its temporary name for a later rename (after a database commit, or by
    // the start-up recovery) and returns that name.
    QString keep();

    // Removes the file and a journal a library left beside it.
    void discard() noexcept;

    // Temporary files made with `tag` in `dir` (full paths, journals included), for the recovery
    // of a run that was killed. An empty tag matches every tag.
    static QStringList leftovers(const QString& dir, const QString& tag);
    // The target name a temporary file stands for ("" when `fileName` is not one of ours).
    static QString targetName(const QString& fileName, const QString& tag);

    // A folder made the same way (mkdtemp: 0700, a new unpredictable name) beside `target`, to be
    // renamed to it once complete. Empty on failure, with errno in *error.
    static QString makeFolder(const QString& target, const QString& tag, int* error = nullptr);

private:
    QString target_;
    QString path_;
    int fd_ = -1;
    int error_ = 0;
};

// Writes a small file whole through a TempFile. Returns an error text, empty on success.
QString writeFileAtomically(const QString& target, const QByteArray& data);

namespace testing {
// Six characters that take the place of the random part of every name made from now on ("" for
// random names again), so that a test can plant a link at the name a routine will use.
void setFixedSuffix(const QString& suffix);
} // namespace testing

} // namespace qor::paths
