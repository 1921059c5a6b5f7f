#pragma once
// The history subsystem's windows in the router: the history window and the purge.
#include "core/Router.h"

namespace qor::history {

void RegisterHistoryWindows(core::Router& router);

} // namespace qor::history
