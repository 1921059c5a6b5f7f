#pragma once
// What every program we ship does first: files and folders it makes are owner-only (they hold card
// numbers), and no core dump is ever written (it would hold the database keys and the SFTP password).

namespace qor::platform {

// Umask 077, RLIMIT_CORE 0 (soft and hard) and PR_SET_DUMPABLE 0. Call it first thing in main().
void hardenProcess();

} // namespace qor::platform
