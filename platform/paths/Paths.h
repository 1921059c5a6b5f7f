#pragma once
// File and folder names without regard to letter case, as the installation's tails are spelled
// in several ways ("\bd\VemlaIndex.DAT" and "\BD\VemlaIndex.dat" are one file).
#include <QString>
#include <QStringList>

namespace qor::platform {
// The installation (application) folder, set once by start-up or a test fixture.
void setInstallation(const QString& folder);
const QString& installation();
} // namespace qor::platform

namespace qor::paths {

// base + tail, where tail is written with "\" or "/" separators. Every component that exists on
// disk under another letter case resolves to the existing name; missing ones keep the spelling.
QString resolve(const QString& base, const QString& tail);

// resolve() against the installation folder.
QString app(const QString& tail);

// Resolves an absolute or relative path component by component (case-blind).
QString resolveExisting(const QString& path);

// Names (not paths) of the files in `dir` that match one of the wildcard patterns (case-blind),
// sorted by name without regard to case; hidden files are left out. An empty pattern list
// matches every file; an empty folder name lists nothing.
QStringList listFiles(const QString& dir, const QStringList& patterns = {});

// Folder ends with a "/"; empty stays empty.
QString withSlash(const QString& dir);

// Copies a file keeping its modification time. Replaces the target when `overwrite`.
bool copyKeepingTime(const QString& source, const QString& target, bool overwrite, QString* error = nullptr);

// Sets or clears the owner's write permission.
bool setReadOnly(const QString& path, bool readOnly);

// Flushes a file's data, or a folder's entries, to the disk. False when that fails.
bool syncFile(const QString& path);
// Flushes the data of an open file to the disk (errno kept on failure).
bool syncDescriptor(int fd);

// Gives `from` the name `to` in one step (rename(2) over a target that exists, so the target is
// never missing), with the file's data flushed before (unless `fileSynced`: the caller did) and
// its folder's entry after. Both lie in one folder. Returns an error text, empty on
// success; on failure `from` stays as it was.
QString renameDurably(const QString& from, const QString& to, bool fileSynced = false);

// A file as this process saw it: device, inode, size and modification time. A rename keeps it; a
// copy, a rewrite or a remount does not. For a process's own shortcut only, never recorded.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the regular file at `path` (a link is not followed); size -1 when there is none.
FileStamp stampOf(const QString& path);

// rename(2) that never replaces what stands at `to` (RENAME_NOREPLACE; where the file system lacks
// the flag, a look at the target first). Returns 0, or the errno of the failure (EEXIST: taken).
int renameNoReplace(const QString& from, const QString& to);

// What a record of work after a commit knows of a file: its size and a checksum of its bytes. A
// remount, a copy or a move keeps both; device and inode numbers do not survive them.
struct FileIdentity {
    qint64 size = -1; // -1: no regular file (or it could not be read)
    QByteArray sum;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of the regular file at `path` (a link is not followed).
FileIdentity identityOf(const QString& path);
// Whether the file at `path` is the one of `id`: the size first, the bytes read only when it fits.
bool hasIdentity(const QString& path, const FileIdentity& id);

namespace testing {
// Number of syncFile() calls that reached the disk in this process.
int syncs();
} // namespace testing

} // namespace qor::paths
