#pragma once
class QWidget;

namespace qor {
// Centres a window on the screen.
void CenterForm(QWidget* window);
// Restore / record a window's position, size, state and list-column widths for the current user.
void LoadFormSettings(QWidget* window);
void SaveFormSettings(QWidget* window);
} // namespace qor
