#include "core/Startup.h"

#include "core/Config.h"
#include "core/Databases.h"
#include "core/Globals.h"
#include "core/Program.h"
#include "core/RunChecks.h"
#include "core/SchemaUpgrade.h"
#include "core/SetupFolders.h"
#include "core/TransferFile.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QLockFile>
#include <memory>

namespace qor::core {

namespace {
std::unique_ptr<QLockFile> gLock;

const QString kRefusalSTU = QStringLiteral("STU - Rotina Automática de (Transmissão/Recepção)");
const QString kRefusalBKP = QStringLiteral("Rotina Automática de (Backup)");
const QString kRefusalEXP = QStringLiteral("Rotina Automática de (Exportação)");

StartupOutcome ended(int code = 0)
{
    EndProgram(code);
    return {false, code};
}

// The configuration the process works with: read here once; later only the settings window's
// save changes it. A scheduled routine is a process of its own, so it reads the row at its start.
ConfigRead readConfiguration()
{
    return config().reload();
}
} // namespace

bool AcquireInstanceLock(const QString& appFolder)
{
    if (gLock)
        return true;
    auto lock = std::make_unique<QLockFile>(QDir(appFolder.isEmpty() ? "/" : appFolder).filePath("Qor_Corp.lock"));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    gLock = std::move(lock);
    return true;
}

void ReleaseInstanceLock()
{
    gLock.reset();
}

bool InstallationAccepted(const QString& setting, const QString& programDir)
{
    // An empty setting would root every path at "/", a relative one at the folder the program
    // was started from.
    if (setting.isEmpty() || QDir::isRelativePath(setting))
        return false;
    const QString upperProgram = programDir.toUpper();
    if (setting.toUpper() == upperProgram)
        return true;
    if (upperProgram.contains("MYWORKSPACE"))
        return true;
    return upperProgram.contains(setting, Qt::CaseSensitive);
}

StartupOutcome Main(const QString& programDir, const QString& commandLine, const StartupHooks& hooks)
{
    // 1. Application folder.
    platform::setInstallation(F_Path(programDir, "CORRENTE", "PathCorrente"));
    settings::resetInstallationSecrets();

    // 2. Installation check.
    if (!InstallationAccepted(gstrAppPath(), programDir)) {
        ui::MsgBox("Sistema instalado incorretamente. Favor reinstalar no diretório recomendado " + gstrAppPath() + ".",
                   ui::Critical, ui::kAppTitle);
        return ended(1);
    }

    // 3. Unattended modes.
    const QString* refusal = commandLine == "STU"   ? &kRefusalSTU
                             : commandLine == "BKP" ? &kRefusalBKP
                             : commandLine == "EXP" ? &kRefusalEXP
                                                    : nullptr;
    if (refusal) {
        if (!AcquireInstanceLock(gstrAppPath())) {
            ui::MsgBox("Impossível completar a operação.\r\nMotivo: Sistema em uso.", ui::Critical, *refusal);
            return ended(1);
        }
        readConfiguration(); // a failure is met again by the routine, which opens the index itself
        const StartupOutcome routine = hooks.runUnattended ? hooks.runUnattended(commandLine) : StartupOutcome{};
        if (routine.keepRunning)
            return routine;
        return ended(routine.exitCode);
    }

    // 4. Interactive start.
    if (!AcquireInstanceLock(gstrAppPath()))
        return ended(0);
    if (!PreparaPastas())
        return ended(1);
    VerificaEstruturaBanco(shippedIndexPath(), indexDbPath(), indexKey());
    // These steps handle no failure of their own: one ends the start with its number and text.
    try {
        SincronizaConfig();
        readConfiguration().orThrow();
        VerificaRotinaSTU();
        VerificaRotinaBKP();
        VerificaRotinaEXP();
    } catch (const db::Error& e) {
        EndOnFailure(e.code(), e.text());
        return {false, 1};
    } catch (const std::exception& e) {
        EndOnFailure(0, QString::fromUtf8(e.what()));
        return {false, 1};
    }
    if (hooks.recoverInterrupted)
        hooks.recoverInterrupted();
    if (hooks.importCycles)
        hooks.importCycles();
    VerificaEstruturaBancoModel(shippedModelPath(), modelDbPath(), modelKey());
    if (config().row().exists())
        UpgradeStatements(modelDbPath(), config().importDirectory(), modelKey());

    QString user;
    if (!hooks.login || !hooks.login(&user))
        return ended(0);
    gstrUserId = user;
    if (hooks.showMainWindow)
        hooks.showMainWindow();
    return {true, 0};
}

} // namespace qor::core
