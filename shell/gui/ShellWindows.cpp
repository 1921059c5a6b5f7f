/*
 * Ties the router's window ids to the functions that open the shell's windows. Password change,
 * settings and about are modal dialogs built anew for each call, whereas the users window is shown
 * modeless and reused. The administrator tests read core::gstrUserId when a window is opened, not
 * when it is registered.
 */
#include "shell/gui/ShellWindows.h"

#include "core/Globals.h"
#include "core/Router.h"
#include "core/gui/Host.h"
#include "platform/ui/Ui.h"
#include "shell/Users.h"
#include "shell/gui/SettingsLauncher.h"
#include "shell/gui/frmAbout.h"
#include "shell/gui/frmChangePassword.h"
#include "shell/gui/frmUsers.h"

#include <QPointer>

namespace qor::shell {

namespace {

void openUsers()
{
    // Creating, deleting and resetting users is the administrator's alone.
    if (!IsAdministrator(core::gstrUserId)) {
        ui::MsgBox(QStringLiteral("Somente o administrador pode cadastrar usuários."), ui::Exclamation, ui::kAppTitle);
        return;
    }
    // One users window, a child of the main window.
    static QPointer<frmUsers> users;
    // The QPointer turns null when the window is destroyed, so it is then built anew; a living one
    // is only shown and activated again.
    if (!users) {
        users = new frmUsers;
        if (core::Host* host = core::CurrentHost())
            host->addChild(users);
    }
    users->show();
    core::ActivateChild(users);
}

void openChangePassword()
{
    if (IsAdministrator(core::gstrUserId)) {
        ui::MsgBox(QStringLiteral("A senha do usuário [Administrador] não pode ser alterada."), ui::Exclamation,
                   ui::kAppTitle);
        return;
    }
    frmChangePassword dialog(core::DialogParent());
    ui::ExecDialog(&dialog);
}

void openAbout()
{
    frmAbout about(core::DialogParent());
    ui::ExecDialog(&about);
}

} // namespace

void RegisterShellWindows(core::Router& router)
{
    router.add(core::WindowId::Users, &openUsers);
    router.add(core::WindowId::ChangePassword, &openChangePassword);
    // The lambda drops the saved-or-cancelled result, which has no use here.
    router.add(core::WindowId::Settings, [] { OpenSettingsWindow(); });
    router.add(core::WindowId::About, &openAbout);
}

} // namespace qor::shell
