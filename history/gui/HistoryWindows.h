#pragma once
// The history subsystem's windows in the router: the history window and the purge.
namespace qor {

class Router;

void RegisterHistoryWindows(Router& router);

} // namespace qor
