#pragma once
#include <QIcon>
#include <QString>

namespace qor::core {
// The program's own picture (windows, login, about box).
QIcon AppIcon();
// One of the shell's pictures by its file name without extension ("import", "open", ...).
QIcon ShellIcon(const QString& name);
} // namespace qor::core
