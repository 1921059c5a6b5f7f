/*
 * Registers the router handlers that open or refresh the history window and run the purge dialog.
 */
#include "history/gui/HistoryWindows.h"

#include "core/Router.h"
#include "core/gui/Host.h"
#include "history/gui/frmHistory.h"
#include "history/gui/frmPurge.h"
#include "platform/ui/Ui.h"

namespace qor::history {

namespace {

void openHistory(const QVariant& argument)
{
    // A refresh request ends here, without reaching frmHistory::open() or activating the window.
    if (core::Payload<QString>(core::WindowId::History, argument) == core::kRefreshHistory) {
        RefreshHistory();
        return;
    }
    core::ActivateChild(frmHistory::open());
}

void openPurge()
{
    frmPurge purge(core::DialogParent());
    ui::ExecDialog(&purge);
}

} // namespace

void RegisterHistoryWindows(core::Router& router)
{
    router.add(core::WindowId::History, &openHistory);
    router.add(core::WindowId::Purge, &openPurge);
}

} // namespace qor::history
