#include "core/Router.h"
#include "core/Startup.h"
#include "history/FileRemoval.h"
#include "history/gui/HistoryWindows.h"
#include "import/gui/ImportWindows.h"
#include "masterdata/gui/MasterDataWindows.h"
#include "platform/ui/gui/QtPrompter.h"
#include "reception/Backup.h"
#include "reception/Cycles.h"
#include "shell/gui/Entry.h"
#include "shell/gui/ShellWindows.h"
#include "shell/gui/frmProgressStatus.h"
#include "shell/gui/frmVemla.h"

#include <QApplication>
#include <QStringList>

namespace {

// Every subsystem's windows, so that the menus and the windows reach one another.
void registerWindows(qor::Router& router)
{
    qor::RegisterShellWindows(router);
    qor::RegisterImportWindows(router);
    qor::RegisterHistoryWindows(router);
    qor::masterdata::RegisterMasterdataWindows(router);
    router.add(qor::WindowId::CycleImport, [] { qor::reception::ImportaTabelaCiclos(false); });
    router.add(qor::WindowId::Backup, [] { qor::reception::RunBackup(); });
}

// The routines of the command-line words, without login or main window.
qor::StartupOutcome runUnattended(const QString& word)
{
    if (word == QLatin1String("BKP"))
        return {false, qor::reception::RunUnattendedBackup()};
    return {qor::RunUnattended(word), 0};
}

void showMainWindow()
{
    auto* w = new qor::frmVemla;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Qor_Corp");
    QApplication::setApplicationVersion(QOR_VERSION);
    qor::ui::InstallQtPrompter();
    // Every run, attended or not, shows its long operations in the progress window.
    qor::InstallProgressWindow();
    registerWindows(qor::router());

    qor::StartupHooks hooks;
    hooks.login = &qor::RunLogin;
    hooks.showMainWindow = &showMainWindow;
    hooks.runUnattended = &runUnattended;
    hooks.recoverInterrupted = &qor::history::RecoverImportFolder;
    hooks.importCycles = [] { qor::reception::ImportaTabelaCiclos(true); };

    QStringList args = QApplication::arguments();
    args.removeFirst();
    const auto outcome = qor::Main(QApplication::applicationDirPath(), args.join(' '), hooks);
    if (!outcome.keepRunning)
        return outcome.exitCode;
    return app.exec();
}
