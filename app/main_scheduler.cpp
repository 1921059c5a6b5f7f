// qor_scheduler_corp: the notification-area program that starts the main program's automatic
// routines at their configured times. Its installation is the folder it lies in.
#include "platform/paths/Paths.h"
#include "platform/process/Hardening.h"
#include "platform/ui/gui/QtPrompter.h"
#include "platform/ui/gui/Translation.h"
#include "platform/ui/gui/WindowRoles.h"
#include "scheduler/SessionEnd.h"
#include "scheduler/gui/sheduler.h"

#include <QApplication>

int main(int argc, char** argv)
{
    qor::platform::hardenProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qor_scheduler_corp"));
    QApplication::setApplicationVersion(QStringLiteral(QOR_VERSION));
    // The about box is a window of its own: closing it must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own texts in Portuguese; amounts and dates never follow the machine's locale.
    qor::ui::InstallPortuguese();
    qor::ui::InstallQtPrompter();
    qor::ui::InstallWindowRoles();
    qor::platform::setInstallation(QApplication::applicationDirPath());
    qor::scheduler::QuitOnSessionEnd();

    qor::scheduler::sheduler window;
    QObject::connect(&window, &qor::scheduler::sheduler::unloaded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, &qor::scheduler::sheduler::Form_Unload);
    window.Form_Load();
    return app.exec();
}
