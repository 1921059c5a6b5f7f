/*
 * Keeps the state that the windows share and tells listeners when it changes. Setters that signal
 * compare first, so setting the same value again stays silent. The busy state is taken and
 * released through BusyGuard: StartRun hands a guard to the caller, who must keep it for the whole
 * run, while RefusedWhileBusy only looks.
 */
#include "core/Session.h"

#include "platform/ui/Ui.h"

namespace qor::core {

void Session::setStatementFile(const QString& file)
{
    if (file == statementFile_)
        return;
    statementFile_ = file;
    // One signal covers both changes. A group set before its file would be lost here.
    statementGroup_.reset();
    emit statementChanged();
}

void Session::setStatementGroup(const std::optional<StatementGroup>& group)
{
    if (group == statementGroup_)
        return;
    statementGroup_ = group;
    emit statementChanged();
}

void Session::setStatementIsLW(bool lw)
{
    if (lw == statementIsLW_)
        return;
    statementIsLW_ = lw;
    emit statementChanged();
}

void Session::setHistorySelection(const HistorySelection& selection)
{
    // Stored without a signal, so readers have to ask for the selection when they need it.
    historySelection_ = selection;
}

void Session::setHistoryOpened(bool opened)
{
    if (opened == historyOpened_)
        return;
    historyOpened_ = opened;
    emit historyOpenedChanged(opened);
}

void Session::setHistoryWindowOpen(bool open)
{
    if (open == historyWindowOpen_)
        return;
    historyWindowOpen_ = open;
    emit historyWindowOpenChanged(open);
}

void Session::setCancelled(bool cancelled)
{
    if (cancelled == cancelled_)
        return;
    cancelled_ = cancelled;
    emit cancelledChanged(cancelled);
}

void Session::setImporting(bool importing)
{
    if (importing == importing_)
        return;
    importing_ = importing;
    emit importingChanged(importing);
}

void Session::setBusy(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    emit busyChanged(busy);
}

void Session::reset()
{
    // Drops the group as well, so the next call signals only if the file was already empty.
    setStatementFile({});
    setStatementGroup(std::nullopt);
    setStatementIsLW(false);
    setHistorySelection({});
    setHistoryOpened(false);
    setHistoryWindowOpen(false);
    setCancelled(false);
    setImporting(false);
    setBusy(false);
}

Session& session()
{
    static Session s;
    return s;
}

BusyGuard::BusyGuard(Session& s) : session_(s)
{
    // held_ stays false, so this guard's destructor does not release a state that another guard
    // holds.
    if (session_.busy())
        return;
    held_ = true;
    session_.setBusy(true);
}

BusyGuard::~BusyGuard()
{
    if (held_)
        session_.setBusy(false);
}

std::unique_ptr<BusyGuard> StartRun()
{
    auto guard = std::make_unique<BusyGuard>();
    if (guard->held())
        return guard;
    // The refused guard is destroyed on return and leaves the running operation's busy state
    // alone.
    ui::MsgBox(kBusyMessage, ui::Information | ui::OKOnly);
    return nullptr;
}

void NoStatementSelected()
{
    ui::MsgBox(kSelectRow, ui::Critical, QStringLiteral("Sorbela - Vidariziz"));
}

bool RefusedWhileBusy()
{
    if (!session().busy())
        return false;
    ui::MsgBox(kBusyMessage, ui::Information | ui::OKOnly);
    return true;
}

} // namespace qor::core
