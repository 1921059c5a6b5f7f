#pragma once
// The shell's windows in the router: users, password change, settings and the about box.
namespace qor {

class Router;

void RegisterShellWindows(Router& router);

} // namespace qor
