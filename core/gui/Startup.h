#pragma once
#include <QString>

class QLockFile;

namespace qor {

struct StartupOutcome {
    bool keepRunning = false; // a window of the program stays open
    int exitCode = 0;
};

// The start-up of the main program. `programDir` is the folder of the running program and
// `commandLine` everything that followed its path, as one text.
StartupOutcome Main(const QString& programDir, const QString& commandLine);

// True when this process now holds the one-instance lock of the installation in `appFolder`.
bool AcquireInstanceLock(const QString& appFolder);
// Lets the lock go (tests run several starts in one process).
void ReleaseInstanceLock();

// The installation check: false when the program runs outside its application folder.
bool InstallationAccepted(const QString& setting, const QString& programDir);

} // namespace qor
