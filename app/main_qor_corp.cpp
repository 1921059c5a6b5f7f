#include "app/ProgramWindows.h"
#include "app/Recovery.h"
#include "core/Router.h"
#include "core/Startup.h"
#include "export/ExportRoutines.h"
#include "export/ExportRun.h"
#include "history/FileRemoval.h"
#include "masterdata/Migration.h"
#include "platform/failure/Failure.h"
#include "platform/process/Hardening.h"
#include "platform/ui/Ui.h"
#include "platform/ui/gui/QtPrompter.h"
#include "platform/ui/gui/Translation.h"
#include "platform/ui/gui/WindowRoles.h"
#include "reception/Backup.h"
#include "reception/Cycles.h"
#include "reception/ReceptionRun.h"
#include "shell/gui/Entry.h"
#include "shell/gui/frmProgressStatus.h"
#include "shell/gui/frmVemla.h"

#include <QApplication>
#include <QStringList>

namespace {

// The routines of the command-line words, without login or main window.
qor::core::StartupOutcome runUnattended(const QString& word)
{
    if (word == QLatin1String("BKP"))
        return {false, qor::reception::RunUnattendedBackup()};
    if (word == QLatin1String("STU"))
        return {false, qor::reception::RunUnattendedReception()};
    if (word == QLatin1String("EXP"))
        return {false, qor::exporting::RunUnattendedExport()};
    return {false, 0}; // Startup only hands over the three words above
}

// What runs cut short by a crash left: finished where their commit recorded it, else removed.
void recoverInterrupted()
{
    const qor::core::RecoveryReport report = qor::app::RecoverAtStart();
    if (!report.notDone.isEmpty())
        qor::ui::MsgBox(QStringLiteral("Não foi possível concluir a recuperação de uma rotina interrompida:\n") +
                            report.notDone.join('\n'),
                        qor::ui::Exclamation);
    qor::core::TellLost(report.lost);
}

void showMainWindow()
{
    auto* w = new qor::shell::frmVemla;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
}

} // namespace

int main(int argc, char** argv)
{
    qor::platform::hardenProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Qor_Corp");
    QApplication::setApplicationVersion(QOR_VERSION);
    // Qt's own texts in Portuguese; amounts and dates never follow the machine's locale.
    qor::ui::InstallPortuguese();
    qor::ui::InstallQtPrompter();
    qor::ui::InstallWindowRoles();
    // Every run, attended or not, shows its long operations in the progress window.
    qor::shell::InstallProgressWindow();
    qor::app::InstallProgram(qor::core::router());

    qor::core::StartupHooks hooks;
    hooks.login = &qor::shell::RunLogin;
    hooks.showMainWindow = &showMainWindow;
    hooks.runUnattended = &runUnattended;
    hooks.recoverInterrupted = &recoverInterrupted;
    hooks.importCycles = [] { qor::reception::ImportaTabelaCiclos(true); };

    QStringList args = QApplication::arguments();
    args.removeFirst();
    const auto outcome = qor::core::Main(QApplication::applicationDirPath(), args.join(' '), hooks);
    if (!outcome.keepRunning)
        return outcome.exitCode;
    const int code = app.exec();
    // The main window closed itself: it and its children go while the application still stands.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return code;
}
