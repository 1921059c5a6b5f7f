#include "import/AutoExport.h"

namespace qor::import {

namespace {
AutomaticExport& registered()
{
    static AutomaticExport fn;
    return fn;
}
} // namespace

void SetAutomaticExport(AutomaticExport exportNow)
{
    registered() = std::move(exportNow);
}

void ExportNowHook()
{
    if (registered())
        registered()();
}

} // namespace qor::import
