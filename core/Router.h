#pragma once
// Opens the windows and routines of the subsystems by an id, so that the main window and the
// windows that open one another know none of them. Each subsystem's gui library has one
// registration function (RegisterImportWindows, RegisterHistoryWindows, ...) that the program
// calls at start; an id that nothing registered shows kNotAvailable.
#include <QString>
#include <QVariant>
#include <functional>
#include <map>

namespace qor::core {

enum class WindowId {
    Import,          // import wizard
    ImportLW,        // LW import wizard
    History,         // history window; argument kRefreshHistory: list again, opening it when needed
    Report,          // report window, for the current statement (modal)
    Reception,       // reception window
    ReceptionLW,     // LW reception window
    Industries,      // industries
    Employees,       // employee limits
    CardMembers,     // card-holder renamings
    Companies,       // company renamings
    Purge,           // purge of imported data (modal)
    OldImport,       // migration of an older installation
    ExportLayouts,   // export window with its layouts; argument: true to export the statement again
    ExportAssistant, // export assistant
    Users,           // users
    ChangePassword,  // password change (modal)
    Settings,        // settings (modal)
    About,           // about box (modal)
    Backup,          // backup routine
    CycleImport,     // billing-cycle import, interactive form
};

inline const QString kNotAvailable = QStringLiteral("Esta função ainda não está disponível.");
inline const QString kRefreshHistory = QStringLiteral("refresh");

class Router {
public:
    using Opener = std::function<void(const QVariant& argument)>;

    // Registers what opens `id`, replacing an earlier registration.
    void add(WindowId id, Opener opener);
    void add(WindowId id, std::function<void()> opener);
    void remove(WindowId id);
    bool has(WindowId id) const;

    // Opens the window of `id`; without one, tells the user it is not available yet (false).
    bool open(WindowId id, const QVariant& argument = {}) const;

private:
    std::map<WindowId, Opener> openers_;
};

// The router of this process.
Router& router();

// A payload of another type than the opener takes: a fault of the caller, never the user's. It
// stops a debug build and is logged in a release build.
void WrongPayload(WindowId id, const QVariant& argument, const char* expected);

// The payload of an opener that takes a `T`: no argument gives T{}, and so does one of another
// type, after WrongPayload.
template <class T> T Payload(WindowId id, const QVariant& argument)
{
    if (!argument.isValid())
        return T{};
    if (argument.metaType() == QMetaType::fromType<T>())
        return argument.value<T>();
    WrongPayload(id, argument, QMetaType::fromType<T>().name());
    return T{};
}

} // namespace qor::core
