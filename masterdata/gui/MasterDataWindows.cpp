/*
 * Opens the master-data windows, one instance of each, and registers their openers with the
 * router. A window pointer per kind decides between bringing the open window forward and building
 * a new one, which is placed, loaded and then activated in that order. The renaming windows also
 * receive hooks that report to the session.
 */
#include "masterdata/gui/MasterDataWindows.h"

#include "core/Router.h"
#include "core/Session.h"
#include "core/gui/Host.h"

#include "masterdata/gui/frmCardMember.h"
#include "masterdata/gui/frmCompany.h"
#include "masterdata/gui/frmEmployee.h"
#include "masterdata/gui/frmIndustria.h"
#include "masterdata/gui/frmOldImport.h"

#include <QPointer>

namespace qor::masterdata {

namespace {

// A QPointer turns null when its window is deleted, so the next opening builds a new one.
QPointer<frmIndustria> gIndustries;
QPointer<frmEmployee> gEmployees;
QPointer<frmCardMember> gCardMembers;
QPointer<frmCompany> gCompanies;
QPointer<frmOldImport> gOldImport;

template <class W, class Make> QWidget* openOnce(QPointer<W>& slot, const AddChild& addChild, Make make)
{
    if (slot) {
        core::ActivateChild(slot);
        return slot;
    }
    W* w = make();
    // Stored before Form_Load: a message box there runs an event loop, and a second opening during
    // it must find this window.
    slot = w;
    // The frame goes with the window (which closes deleted).
    if (addChild)
        addChild(w);
    w->Form_Load();
    core::ActivateChild(w);
    return w;
}

} // namespace

QWidget* OpenIndustries(const AddChild& addChild)
{
    return openOnce(gIndustries, addChild, [] { return new frmIndustria; });
}

QWidget* OpenEmployees(const AddChild& addChild)
{
    return openOnce(gEmployees, addChild, [] { return new frmEmployee; });
}

QWidget* OpenCardMembers(const AddChild& addChild, const RenamingHooks& hooks)
{
    // Capturing by reference is enough because openOnce calls the lambda before it returns. If the
    // window is already open, the hooks passed here go unused.
    return openOnce(gCardMembers, addChild, [&] { return new frmCardMember(hooks); });
}

QWidget* OpenCompanies(const AddChild& addChild, const RenamingHooks& hooks)
{
    return openOnce(gCompanies, addChild, [&] { return new frmCompany(hooks); });
}

QWidget* OpenOldImport()
{
    if (gOldImport) {
        core::ActivateChild(gOldImport);
        return gOldImport;
    }
    auto* w = new frmOldImport;
    gOldImport = w;
    w->Form_Load();
    core::ActivateChild(w);
    return w;
}

void RegisterMasterdataWindows(core::Router& router)
{
    // The host is looked up at each opening, not at registration; with no host the window stays on
    // its own.
    const AddChild addChild = [](QWidget* w) {
        if (core::Host* host = core::CurrentHost())
            host->addChild(w);
    };
    const RenamingHooks hooks{[] { core::session().noteHistoryRowClicked(); },
                              [] { core::session().noteStatementWindowClosed(); }};
    // Captured by value, since the router's handlers run after these locals are gone.
    router.add(core::WindowId::Industries, [addChild] { OpenIndustries(addChild); });
    router.add(core::WindowId::Employees, [addChild] { OpenEmployees(addChild); });
    router.add(core::WindowId::CardMembers, [addChild, hooks] { OpenCardMembers(addChild, hooks); });
    router.add(core::WindowId::Companies, [addChild, hooks] { OpenCompanies(addChild, hooks); });
    router.add(core::WindowId::OldImport, [] { OpenOldImport(); });
}

} // namespace qor::masterdata
