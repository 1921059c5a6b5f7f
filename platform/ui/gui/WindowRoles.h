#pragma once
// How the windows present themselves to screen readers.
namespace qor::ui {

// A window of its own made of a plain widget (the export window) is announced as a window with
// its caption, not as an anonymous filler as Qt announces a plain widget. Called once by each
// program before its first window, and by the GUI tests.
void InstallWindowRoles();

} // namespace qor::ui
