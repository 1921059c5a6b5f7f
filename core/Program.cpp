#include "core/Program.h"

#include "platform/failure/Failure.h"
#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <cstdlib>

namespace qor::core {

namespace {
std::optional<int> gEnded;
}

void EndProgram(int code)
{
    gEnded = code;
    if (ui::testing::enabled() && !qEnvironmentVariableIsSet("QOR_UI_NONINTERACTIVE"))
        return;
    std::exit(code);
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
