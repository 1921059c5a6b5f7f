#pragma once
// The shell's steps of the start-up; the program hands them to it as hooks.
#include <QString>

namespace qor::shell {
// Shows the login dialog modally. True with the typed user id after a successful login; false
// when the user cancelled (the program then ends).
bool RunLogin(QString* userId);
} // namespace qor::shell
