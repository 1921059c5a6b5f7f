#pragma once
// The shell's windows in the router: users, password change, settings and the about box.
#include "core/Router.h"

namespace qor::shell {

void RegisterShellWindows(core::Router& router);

} // namespace qor::shell
