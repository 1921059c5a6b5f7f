#pragma once
// The Qt dialogs behind qor::ui's message and input boxes and pickers.
namespace qor::ui {

// Installs the Qt dialogs for the rest of the process (called from main and the GUI tests).
void InstallQtPrompter();

} // namespace qor::ui
