/*
 * Checks three things windows lean on: the router that opens them by id, the session state they
 * share, and the host through which they reach the main window. Router cases register lambdas that
 * write to a log or a counter, so no real window opens, and messages are read back from
 * ui::testing::shown(). Session cases count signals on a local Session; one goes through the
 * shared core::session() and has to reset it before it ends.
 */
#include "core/Router.h"
#include "core/Globals.h"
#include "core/Session.h"
#include "core/gui/Host.h"
#include "platform/ui/Ui.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/AreaHost.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <QWidget>

using namespace qor;

namespace {

class RouterTest : public test::UiTest {};

// A main window reduced to what windows may ask of it.
using test::AreaHost;

} // namespace

TEST_F(RouterTest, AnIdWithoutAWindowSaysSoOnce)
{
    core::Router r;
    for (core::WindowId id : {core::WindowId::Backup, core::WindowId::Report, core::WindowId::ExportAssistant}) {
        // Cleared for each id, so the count of 1 below belongs to this id. It is taken after both
        // calls, which also shows that has() asks without telling the user anything.
        ui::testing::clear();
        EXPECT_FALSE(r.has(id));
        EXPECT_FALSE(r.open(id));
        ASSERT_EQ(ui::testing::shown().size(), 1);
        EXPECT_EQ(ui::testing::shown()[0].text, "Esta função ainda não está disponível.");
        EXPECT_EQ(ui::testing::shown()[0].style, ui::Information);
        EXPECT_EQ(ui::testing::shown()[0].title, ui::kAppTitle);
    }
}

TEST_F(RouterTest, RegistrationOpensItsWindowWithTheArgument)
{
    core::Router r;
    QStringList log;
    // An opener may take the argument or leave it out; add() accepts both shapes. Opened without
    // an argument, this one sees a value whose text is empty, hence the bare "history:" in the
    // log.
    r.add(core::WindowId::History, [&](const QVariant& argument) { log << "history:" + argument.toString(); });
    r.add(core::WindowId::Purge, [&] { log << "purge"; });
    EXPECT_TRUE(r.has(core::WindowId::History));
    EXPECT_TRUE(r.open(core::WindowId::History));
    EXPECT_TRUE(r.open(core::WindowId::History, core::kRefreshHistory));
    EXPECT_TRUE(r.open(core::WindowId::Purge, true)); // an opener without argument ignores it
    EXPECT_EQ(log, QStringList({"history:", "history:refresh", "purge"}));
    EXPECT_TRUE(ui::testing::shown().isEmpty());

    // A later registration replaces the earlier one; removing it leaves the message.
    r.add(core::WindowId::Purge, [&] { log << "purge 2"; });
    r.open(core::WindowId::Purge);
    EXPECT_EQ(log.last(), "purge 2");
    r.remove(core::WindowId::Purge);
    EXPECT_FALSE(r.open(core::WindowId::Purge));
    // An empty function counts as no opener at all. It still replaces the History opener
    // registered above, so has() turns from true to false.
    r.add(core::WindowId::History, std::function<void()>());
    EXPECT_FALSE(r.has(core::WindowId::History));
    // The one message comes from opening Purge after its removal; asking has() for History added
    // none.
    EXPECT_EQ(ui::testing::shown().size(), 1);
}

// An opener's payload comes only in its own type; another type is the caller's fault, never
// handed on in silence: a debug build stops, a release build logs it and gives the empty value.
TEST_F(RouterTest, APayloadOfAnotherTypeIsNeverTakenInSilence)
{
    core::Router r;
    QStringList got;
    r.add(core::WindowId::History,
          [&](const QVariant& a) { got << core::Payload<QString>(core::WindowId::History, a); });
    r.open(core::WindowId::History, core::kRefreshHistory);
    // No argument is not a wrong type: the payload is the empty string and nothing is reported.
    r.open(core::WindowId::History);
    EXPECT_EQ(got, QStringList({"refresh", ""}));
#ifdef NDEBUG
    // Static because the handler is a plain function pointer, so its lambda cannot capture a
    // local. Cleared because the list outlives one run of the test.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
    r.open(core::WindowId::History, QVariant(true));
    r.open(core::WindowId::History, QVariant(QByteArray("refresh"))); // converts, but is not the type
    // Put back before the checks, since a failing ASSERT returns from the test at once and would
    // leave the handler installed.
    qInstallMessageHandler(previous);
    // The opener still runs for both wrong payloads; each adds an empty string, which makes four
    // entries from four calls.
    EXPECT_EQ(got, QStringList({"refresh", "", "", ""}));
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[0].contains("bool") && logged[0].contains("QString")) << logged[0].toStdString();
    EXPECT_TRUE(logged[1].contains("QByteArray")) << logged[1].toStdString();
#else
    // The death check runs its statement in a child process, so this process and its router carry
    // on.
    EXPECT_DEATH(r.open(core::WindowId::History, QVariant(true)), "wrong type");
#endif
}

TEST_F(RouterTest, AnOpenerMayRegisterAgainWhileItRuns)
{
    core::Router r;
    int runs = 0;
    r.add(core::WindowId::About, [&] {
        ++runs;
        // Replaces the very opener that is executing, so the router must cope with its entry
        // changing during the call.
        r.add(core::WindowId::About, [&] { runs += 10; });
    });
    r.open(core::WindowId::About);
    r.open(core::WindowId::About);
    // 1 from the first opener plus 10 from its replacement. Had the first stayed registered, the
    // result would be 2.
    EXPECT_EQ(runs, 11);
}

TEST_F(RouterTest, SessionSignalsChangesOnly)
{
    core::Session s;
    QStringList log;
    QObject::connect(&s, &core::Session::statementChanged, [&] { log << "statement"; });
    QObject::connect(&s, &core::Session::historyOpenedChanged, [&](bool on) { log << QString("opened %1").arg(on); });
    QObject::connect(&s, &core::Session::historyWindowOpenChanged,
                     [&](bool on) { log << QString("window %1").arg(on); });
    QObject::connect(&s, &core::Session::cancelledChanged, [&](bool on) { log << QString("cancelled %1").arg(on); });
    QObject::connect(&s, &core::Session::importingChanged, [&](bool on) { log << QString("importing %1").arg(on); });
    QObject::connect(&s, &core::Session::historyRowClicked, [&] { log << "row"; });
    QObject::connect(&s, &core::Session::fileHistoryClosed, [&] { log << "file history"; });

    s.setStatementFile("Vemla001.DAT");
    s.setStatementFile("Vemla001.DAT");
    s.setStatementFile("");
    s.setStatementFile(QString()); // the same: no statement
    // The LW flag shares statementChanged with the file name; this is the third "statement" in the
    // log, after the name was set and then emptied.
    s.setStatementIsLW(true);
    s.setStatementIsLW(true);
    s.setHistoryOpened(true);
    s.setHistoryOpened(true);
    s.setHistoryWindowOpen(true);
    s.setHistoryWindowOpen(false);
    s.setCancelled(true);
    s.setImporting(true);
    s.noteHistoryRowClicked();
    s.noteHistoryRowClicked(); // events, not values: each one is told
    s.noteFileHistoryClosed();
    EXPECT_EQ(log, QStringList({"statement", "statement", "statement", "opened 1", "window 1", "window 0",
                                "cancelled 1", "importing 1", "row", "row", "file history"}));

    log.clear();
    s.reset();
    // The file name was already empty, so "statement" comes from the LW flag going back to false.
    // The history window was already closed, so no "window" entry appears.
    EXPECT_EQ(log, QStringList({"statement", "opened 0", "cancelled 0", "importing 0"}));
    EXPECT_EQ(s.statementFile(), "");
    EXPECT_FALSE(s.statementIsLW() || s.historyOpened() || s.cancelled() || s.importing());
}

TEST_F(RouterTest, TheOldNamesReadTheSession)
{
    core::session().setStatementFile("Vemla002_D_LW.DAT");
    core::session().setStatementIsLW(true);
    core::session().setHistoryOpened(true);
    core::session().setCancelled(true);
    EXPECT_EQ(core::gstrArquivoSelecionado(), "Vemla002_D_LW.DAT");
    EXPECT_TRUE(core::gblnArquivoLW());
    EXPECT_TRUE(core::gblnHistoricoAberto());
    EXPECT_TRUE(core::gblnCancelado());
    // The old names must follow the session as it changes, not keep what they read first. It also
    // leaves the shared session empty for later tests.
    core::session().reset();
    EXPECT_EQ(core::gstrArquivoSelecionado(), "");
    EXPECT_FALSE(core::gblnArquivoLW() || core::gblnHistoricoAberto() || core::gblnCancelado());
}

TEST_F(RouterTest, BusyBelongsToTheOutermostHolder)
{
    core::Session s;
    QVector<bool> changes;
    QObject::connect(&s, &core::Session::busyChanged, [&](bool busy) { changes << busy; });
    {
        core::BusyGuard outer(s);
        EXPECT_TRUE(outer.held());
        EXPECT_TRUE(s.busy());
        {
            core::BusyGuard inner(s); // a second run finds it taken
            EXPECT_FALSE(inner.held());
        }
        EXPECT_TRUE(s.busy()); // the refused one does not let it go
    }
    EXPECT_FALSE(s.busy());
    // Two changes for two guards: the refused inner one signals neither when it is made nor when
    // it goes.
    EXPECT_EQ(changes, QVector<bool>({true, false}));

    core::BusyGuard again(s); // free again
    EXPECT_TRUE(again.held());
}

TEST_F(RouterTest, WindowsReachTheMainWindowOnlyThroughTheHost)
{
    EXPECT_EQ(core::CurrentHost(), nullptr);
    EXPECT_EQ(core::DialogParent(), nullptr);
    auto* alone = new QWidget;
    core::ActivateChild(alone); // no frame: only the focus
    delete alone;

    // Constructing the host is enough to make it the current one, and its area becomes the parent
    // for dialogs.
    AreaHost host;
    EXPECT_EQ(core::CurrentHost(), &host);
    EXPECT_EQ(core::DialogParent(), &host.area);
    auto* first = new QWidget;
    auto* second = new QWidget;
    host.addChild(first, {});
    host.addChild(second, {});
    host.area.show();
    first->show();
    second->show();
    core::ActivateChild(first);
    // Stops here when no sub-window is active, as the next line would dereference a null pointer.
    ASSERT_TRUE(host.area.activeSubWindow());
    EXPECT_EQ(host.area.activeSubWindow()->widget(), first);
    core::ActivateChild(second);
    EXPECT_EQ(host.area.activeSubWindow()->widget(), second);
    // The area still exists, but without a current host dialogs have no parent again.
    core::SetHost(nullptr);
    EXPECT_EQ(core::DialogParent(), nullptr);
}
