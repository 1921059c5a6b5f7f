#pragma once
// Removing what a killed run left, where another account may write the folder: the folder is
// opened once, and every entry is listed and removed relative to that descriptor (unlinkat), never
// by path. A leftover folder is opened with O_NOFOLLOW|O_DIRECTORY, must be a folder of this
// account, and is emptied the same way; a link found where a leftover should be is unlinked,
// never followed.
#include <QString>
#include <QStringList>
#include <functional>

namespace qor::paths {

// Removes each entry of `dir` whose name `pick` accepts (files, links, whole folders) and this
// account owns: another account's entries are left alone, unreported. Returns a line per entry
// that could not be removed, and for a folder that could not be listed; a folder that is not
// there removes nothing.
QStringList RemoveLeftovers(const QString& dir, const std::function<bool(const QString& name)>& pick);

// The entry `name` of `dir` alone.
QStringList RemoveLeftover(const QString& dir, const QString& name);

} // namespace qor::paths
