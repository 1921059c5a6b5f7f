#pragma once
// Qt's own texts (file pickers, context menus, calendars) in Brazilian Portuguese.
namespace qor::ui {

// Makes pt-BR the default locale and loads Qt's translation; false when the translation file is
// missing (Qt's texts then stay in English). Numbers of the C library keep the C notation
// whatever the machine's locale.
bool InstallPortuguese();

} // namespace qor::ui
