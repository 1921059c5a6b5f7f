/*
 * Provides the version text, the check of a typed e-mail address and the guard that holds the user
 * until an import folder is configured. The two checks report to the user themselves through
 * message boxes, so a caller only has to act on the returned bool.
 */
#include "shell/ShellHelpers.h"

#include "core/Config.h"
#include "core/Globals.h"
#include "core/Program.h"
#include "platform/ui/Ui.h"
#include "shell/Users.h"

namespace qor::shell {

QString VersionText()
{
    return QStringLiteral("%1.%2.%3").arg(QOR_VERSION_MAJOR).arg(QOR_VERSION_MINOR).arg(QOR_VERSION_PATCH);
}

bool ValidaEmail(const QString& address)
{
    // "-" and "+" are ordinary in addresses ("joao.silva@empresa-sa.com.br") and pass.
    static const char* const kForbidden[] = {"/", "\\", "|", ":", ";", "=", "(", ")",
                                             "{", "}",  "[", "]", "*", ">", "<"};
    // Returns false in each case, so a check can show its message and leave in one statement.
    auto fail = [](const QString& text) {
        ui::MsgBox(text, ui::Information, ui::kAppTitle);
        return false;
    };
    for (const char* c : kForbidden)
        if (address.contains(QLatin1String(c)))
            return fail(
                QStringLiteral("Atenção, o caracter \" %1 \" é inconsistente no e-Mail!").arg(QLatin1String(c)));
    if (address.contains('?'))
        return fail(QStringLiteral("Atenção, o caracter  \" ? \" é inconsistente no e-Mail!"));
    if (address.contains(' '))
        return fail(QStringLiteral("Atenção, espaço em branco no campo e-Mail!"));
    // An empty address gets past the character tests above and is stopped here.
    if (!address.contains('@'))
        return fail(QStringLiteral("Atenção, falta o caracter  \" @ \" no campo e-Mail!"));
    if (!address.contains('.'))
        return fail(QStringLiteral("Atenção, falta o caracter  \" . \" no campo e-Mail!"));
    return true;
}

bool VerificaPastaImportacao(const QString& caption, const std::function<void()>& openSettings)
{
    // The settings window's save refreshes the folder; one saved in the third window still counts.
    for (int shown = 0; core::config().importDirectory().isEmpty(); ++shown) {
        // Passes 0, 1 and 2 each open the settings; the folder is tested again before this line,
        // so only a third window without result ends the program.
        if (shown == 3) {
            ui::MsgBox(QStringLiteral("Sistema não configurado. Impossível continuar."), ui::Critical, caption);
            core::EndProgram(1);
            // Tells the caller to stop as well, should control come back from EndProgram.
            return false;
        }
        ui::MsgBox(QStringLiteral("Sistema não configurado [Sorbela - Vidariziz] \r\n"
                                  "Para Continuar, você deverá configurá-lo agora."),
                   ui::Information, ui::kAppTitle);
        openSettings();
    }
    return true;
}

} // namespace qor::shell
