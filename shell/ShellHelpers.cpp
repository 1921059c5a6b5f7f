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
    if (!address.contains('@'))
        return fail(QStringLiteral("Atenção, falta o caracter  \" @ \" no campo e-Mail!"));
    if (!address.contains('.'))
        return fail(QStringLiteral("Atenção, falta o caracter  \" . \" no campo e-Mail!"));
    return true;
}

bool VerificaPastaImportacao(const QString& caption, const std::function<void()>& openSettings)
{
    int shown = 0;
    try {
        while (core::config().importDirectory().isEmpty()) {
            if (!core::config().reload().orThrow().importDirectory.isEmpty())
                break;
            if (shown == 3) {
                ui::MsgBox(QStringLiteral("Sistema não configurado. Impossível continuar."), ui::Critical, caption);
                core::EndProgram(1);
                return false;
            }
            ui::MsgBox(QStringLiteral("Sistema não configurado [Sorbela - Vidariziz] \r\n"
                                      "Para Continuar, você deverá configurá-lo agora."),
                       ui::Information, ui::kAppTitle);
            openSettings();
            ++shown;
        }
    } catch (const std::exception& e) {
        // Without the configuration the program cannot go on.
        ui::MsgBox(FailureText(e), ui::Critical, ui::kAppTitle);
        core::EndProgram(1);
        return false;
    }
    return true;
}

} // namespace qor::shell
