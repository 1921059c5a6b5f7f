#pragma once
#include <QString>
#include <optional>

class QWidget;

namespace qor::core {

// Centres a window on its screen (an MDI child within its MDI area).
void CenterForm(QWidget* window);

// Restore / record a window's position, size, state and list-column widths in the per-user
// settings, section "Coordinates\<user>\<window>", with the shared "Default" user as the fallback
// when reading. Values are twips. Defaults: the window's objectName and the current user id.
void LoadFormSettings(QWidget* window, const QString& section = QStringLiteral("Coordinates"),
                      const QString& formName = {}, const std::optional<QString>& userId = std::nullopt);
void SaveFormSettings(QWidget* window, const QString& section = QStringLiteral("Coordinates"),
                      const QString& formName = {}, const std::optional<QString>& userId = std::nullopt);

} // namespace qor::core
