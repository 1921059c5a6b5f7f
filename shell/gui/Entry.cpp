#include "shell/gui/Entry.h"

#include "core/gui/WindowPlacement.h"
#include "platform/ui/Ui.h"
#include "shell/gui/frmLogin.h"

#include <QLineEdit>

namespace qor::shell {

bool RunLogin(QString* userId)
{
    frmLogin login;
    core::CenterForm(&login);
    ui::ExecDialog(&login);
    if (login.LoginCancelado) {
        userId->clear();
        return false;
    }
    *userId = login.txtID->text(); // as typed: the administrator rules trim it themselves
    return true;
}

} // namespace qor::shell
