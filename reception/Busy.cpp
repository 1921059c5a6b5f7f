#include "reception/Busy.h"

namespace qor::reception {

namespace {
BusyHolder gHolder;
bool gLocalBusy = false;

std::shared_ptr<void> takeLocal()
{
    if (gLocalBusy)
        return nullptr;
    gLocalBusy = true;
    static int token; // a token must not be null to tell "held" from "refused"
    return std::shared_ptr<void>(&token, [](void*) { gLocalBusy = false; });
}
} // namespace

void SetBusyHolder(BusyHolder holder)
{
    gHolder = std::move(holder);
}

std::shared_ptr<void> TakeBusy()
{
    return gHolder ? gHolder() : takeLocal();
}

} // namespace qor::reception
