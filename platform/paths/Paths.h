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

} // namespace qor::paths
