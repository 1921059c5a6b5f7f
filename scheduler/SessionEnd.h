#pragma once
// The end of the user's session (SIGTERM, SIGHUP) ends the scheduler like "Sair": the handler
// only wakes the event loop, which then quits, so the run's end is stamped on the way out.

namespace qor::scheduler {

// Installs the handlers; the application quits at the first of those signals. Call once, with a
// QCoreApplication in place. False when they could not be installed.
bool QuitOnSessionEnd();

} // namespace qor::scheduler
