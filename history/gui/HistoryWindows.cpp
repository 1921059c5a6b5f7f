#include "history/gui/HistoryWindows.h"

#include "core/Router.h"
#include "core/gui/Host.h"
#include "history/gui/frmHistory.h"
#include "history/gui/frmPurge.h"
#include "platform/ui/Ui.h"

namespace qor {

namespace {

void openHistory(const QVariant& argument)
{
    if (argument == kRefreshHistory) {
        RefreshHistory();
        return;
    }
    ActivateChild(frmHistory::open());
}

void openPurge()
{
    frmPurge purge(DialogParent());
    ui::ExecDialog(&purge);
}

} // namespace

void RegisterHistoryWindows(Router& router)
{
    router.add(WindowId::History, &openHistory);
    router.add(WindowId::Purge, &openPurge);
}

} // namespace qor
