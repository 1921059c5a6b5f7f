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

namespace qor {

namespace {

void openUsers()
{
    // Creating, deleting and resetting users is the administrator's alone.
    if (!IsAdministrator(gstrUserId)) {
        ui::MsgBox(QStringLiteral("Somente o administrador pode cadastrar usuários."), ui::Exclamation, ui::kAppTitle);
        return;
    }
    // One users window, a child of the main window.
    static QPointer<frmUsers> users;
    if (!users) {
        users = new frmUsers;
        if (Host* host = CurrentHost())
            host->addChild(users);
    }
    users->show();
    ActivateChild(users);
}

void openChangePassword()
{
    if (IsAdministrator(gstrUserId)) {
        ui::MsgBox(QStringLiteral("A senha do usuário [Administrador] não pode ser alterada."), ui::Exclamation,
                   ui::kAppTitle);
        return;
    }
    frmChangePassword dialog(DialogParent());
    ui::ExecDialog(&dialog);
}

void openAbout()
{
    frmAbout about(DialogParent());
    ui::ExecDialog(&about);
}

} // namespace

void RegisterShellWindows(Router& router)
{
    router.add(WindowId::Users, &openUsers);
    router.add(WindowId::ChangePassword, &openChangePassword);
    router.add(WindowId::Settings, [] { OpenSettingsWindow(); });
    router.add(WindowId::About, &openAbout);
}

} // namespace qor
