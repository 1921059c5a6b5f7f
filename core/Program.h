#pragma once
#include <QString>
#include <exception>
#include <optional>

namespace qor::core {

// Ends the program. Under test (ui test mode) it only records the code and returns, so callers
// must return right after calling it.
void EndProgram(int code = 0);
// Ends the program once the running event handler has returned: the event loop ends with `code`
// and the windows are taken down in order. Under test it only records the code, as EndProgram does.
void QuitProgram(int code = 0);
// The code of the last EndProgram() or QuitProgram() under test; reset by resetProgramEnd().
std::optional<int> programEnded();
void resetProgramEnd();

// A failure that the operation does not handle itself: shows its number and description and
// ends the program (under test it only records, as EndProgram does).
void EndOnFailure(int number, const QString& description);
// The same for a caught exception (an engine failure without a number shows "(SQLite n)").
void EndOnFailure(const std::exception& e);

} // namespace qor::core
