#include "shell/gui/Entry.h"

#include "platform/ui/Ui.h"

#include <QMainWindow>

namespace qor {

bool RunLogin(QString* userId)
{
    ui::MsgBox("A tela de login ainda não está disponível nesta versão.", ui::Information);
    userId->clear();
    return false;
}

void ShowMainWindow()
{
    auto* w = new QMainWindow;
    w->setObjectName("frmVemla");
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
}

bool RunUnattended(const QString& word)
{
    ui::MsgBox("A rotina automática " + word + " ainda não está disponível nesta versão.", ui::Critical);
    return false;
}

} // namespace qor
