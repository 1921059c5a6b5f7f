#pragma once
// Small helpers of the shell that other windows call.
#include <QString>
#include <functional>

namespace qor::shell {

// The program's version, major.minor.revision without leading zeros ("1.0.0").
QString VersionText();

// Checks an e-mail address typed for an employee. False after showing the message of the first
// failing check.
bool ValidaEmail(const QString& address);

// Insists on a configured import folder: while there is none it tells the user and opens the
// settings window, at most three times, then ends the program. `caption` titles the final
// message. False when the program has been ended.
bool VerificaPastaImportacao(const QString& caption, const std::function<void()>& openSettings);

} // namespace qor::shell
