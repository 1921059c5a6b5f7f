#pragma once
// The start-up of the main program. It decides what runs; the steps that show windows or belong
// to other subsystems are hooks that the program fills.
#include <QString>
#include <functional>

namespace qor::core {

struct StartupOutcome {
    bool keepRunning = false; // a window of the program stays open
    int exitCode = 0;
};

// The steps of the start-up. An empty hook is a step that does nothing: an empty login is a
// cancelled one, an empty unattended routine ends the program.
struct StartupHooks {
    // Shows the login; true with the user id as typed, false when the user cancelled.
    std::function<bool(QString* userId)> login;
    // Shows the main window.
    std::function<void()> showMainWindow;
    // Runs the routine of "STU", "BKP" or "EXP": keepRunning when it ends the program itself,
    // otherwise the program ends on return with the routine's exit code.
    std::function<StartupOutcome(const QString& word)> runUnattended;
    // Finishes or undoes what a write cut short (an import, a deletion, a purge) left in the
    // import folder, before anything else uses it.
    std::function<void()> recoverInterrupted;
    // The billing-cycle import in its automatic form.
    std::function<void()> importCycles;
};

// `programDir` is the folder of the running program and `commandLine` everything that followed
// its path, as one text.
StartupOutcome Main(const QString& programDir, const QString& commandLine, const StartupHooks& hooks = {});

// True when this process now holds the one-instance lock of the installation in `appFolder`.
bool AcquireInstanceLock(const QString& appFolder);
// Lets the lock go (tests run several starts in one process).
void ReleaseInstanceLock();

// The installation check: false when the program runs outside its application folder.
bool InstallationAccepted(const QString& setting, const QString& programDir);

} // namespace qor::core
