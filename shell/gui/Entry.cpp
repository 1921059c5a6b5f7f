#include "shell/gui/Entry.h"

#include "core/gui/WindowPlacement.h"
#include "platform/ui/Ui.h"
#include "shell/gui/frmLogin.h"
#include "shell/gui/frmProgressStatus.h"
#include "shell/gui/frmVemla.h"

#include <QLineEdit>

namespace qor {

namespace {
// Every run of the program, attended or not, shows its long operations in the progress window.
const bool gProgressWindow = (InstallProgressWindow(), true);
} // namespace

bool RunLogin(QString* userId)
{
    frmLogin login;
    CenterForm(&login);
    ui::ExecDialog(&login);
    if (login.LoginCancelado) {
        userId->clear();
        return false;
    }
    *userId = login.txtID->text(); // as typed: the administrator rules trim it themselves
    return true;
}

void ShowMainWindow()
{
    auto* w = new frmVemla;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
}

bool RunUnattended(const QString& word)
{
    ui::MsgBox("A rotina automática " + word + " ainda não está disponível nesta versão.", ui::Critical);
    return false;
}

} // namespace qor
