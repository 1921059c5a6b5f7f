#pragma once
// The scheduler's start entry at log-on: an XDG autostart entry.
#include <QString>

namespace qor::shell {

inline const QString kSchedulerAutostartFile = QStringLiteral("qor_scheduler_corp.desktop");

// Machine-wide folder (first of XDG_CONFIG_DIRS, normally /etc/xdg, + "/autostart") when it exists
// and this process may write there; otherwise the user's (XDG_CONFIG_HOME or ~/.config) + "/autostart".
QString SchedulerAutostartFolder();

// The entry's text for an application folder.
QString SchedulerAutostartEntry(const QString& appPath);

// Writes the entry into `folder` (created when missing), replacing an older one atomically.
// Returns an error text, empty on success; *errorNumber gets the file error's number.
QString WriteSchedulerAutostart(const QString& folder, const QString& appPath, int* errorNumber = nullptr);

} // namespace qor::shell
