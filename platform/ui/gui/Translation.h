#pragma once
// Qt's own texts (file pickers, context menus, calendars) in Brazilian Portuguese.
namespace qor::ui {

// Makes pt-BR the default locale and loads Qt's translation; false when the translation file is
// missing (Qt's texts then stay in English).
bool InstallPortuguese();

} // namespace qor::ui
