/*
 * Classifies a file by case-sensitive parts of its name; ModeOf tests VemlaIndex first, so it wins
 * over LW.
 */
#include "reports/Mode.h"

namespace qor::reports {

Mode ModeOf(const QString& file)
{
    if (file.contains(QLatin1String("VemlaIndex")))
        return Mode::SummaryGroup;
    if (file.contains(QLatin1String("LW")))
        return Mode::LwStatement;
    return Mode::Statement;
}

bool IsLwQueryFile(const QString& file)
{
    return file.contains(QLatin1String("_LW"));
}

} // namespace qor::reports
