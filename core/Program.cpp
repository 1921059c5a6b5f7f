/*
 * Both ways of ending pass through recordOnly, which stores the code in gEnded before deciding
 * whether the process really ends. The failure handlers show their box first, since EndProgram
 * does not return outside a test, and end with code 1.
 */
#include "core/Program.h"

#include "platform/failure/Failure.h"
#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <cstdlib>

namespace qor::core {

namespace {
std::optional<int> gEnded;
}

namespace {
// Under test the end is only recorded.
bool recordOnly(int code)
{
    gEnded = code;
    // With QOR_UI_NONINTERACTIVE set, the end is real even in test mode.
    return ui::testing::enabled() && !qEnvironmentVariableIsSet("QOR_UI_NONINTERACTIVE");
}
} // namespace

void EndProgram(int code)
{
    if (!recordOnly(code))
        std::exit(code);
}

void QuitProgram(int code)
{
    if (!recordOnly(code))
        QCoreApplication::exit(code);
}

std::optional<int> programEnded()
{
    return gEnded;
}
void resetProgramEnd()
{
    gEnded.reset();
}

void EndOnFailure(int number, const QString& description)
{
    ui::MsgBox(FormatFailure(number, description, FailureLayout::RunTime), ui::Critical);
    EndProgram(1);
}

void EndOnFailure(const std::exception& e)
{
    ui::MsgBox(FormatFailure(e, FailureLayout::RunTime), ui::Critical);
    EndProgram(1);
}

} // namespace qor::core
