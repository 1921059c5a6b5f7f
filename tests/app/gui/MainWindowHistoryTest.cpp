// The main window with the history window inside it.
#include "core/Router.h"
#include "core/Session.h"
#include "core/gui/HistoryRows.h"
#include "core/gui/Host.h"
#include "history/gui/HistoryWindows.h"
#include "history/gui/frmHistory.h"
#include "history/gui/frmPurge.h"
#include "platform/ui/Ui.h"
#include "shell/gui/ShellWindows.h"
#include "shell/gui/frmVemla.h"
#include "tests/history/HistoryFixtures.h"
#include "tests/history/gui/HistoryWindowFixture.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

using namespace qor;
using namespace qor::history;
using H = qor::test::HistoryInstall;

using test::HistoryWindow;

TEST_F(HistoryWindow, MainWindowOpensItAsAChildAndF4OpensThePurge)
{
    H h;
    const QString tq = h.statement(test::tqName(1, test::at(2006, 3, 20), QDate(2006, 4, 10)));
    // Declared after the installation, so it is destroyed first and the files outlast the windows
    // that list them.
    shell::frmVemla main;
    main.openSettings = [] { return true; };
    main.mnuOpen->trigger();
    frmHistory* w = frmHistory::instance();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(main.mdiArea->subWindowList().size(), 1);
    EXPECT_EQ(main.mdiArea->subWindowList()[0]->widget(), w);
    EXPECT_EQ(files(), QStringList({tq}));
    EXPECT_FALSE(main.mnuOpen->isEnabled());
    item(tq)->setSelected(true);
    // Selecting a row from code does not emit itemClicked, which Qt sends for mouse clicks, so the
    // signal is emitted by hand.
    emit w->lsvHistory->itemClicked(item(tq), 0);
    EXPECT_TRUE(main.mnuOpen->isEnabled()); // a row click enables Open again

    bool purgeShown = false;
    // Queued before the trigger, since the dialog is answered while the action runs. The cast
    // gives null for another kind of dialog, so purgeShown becomes true only for frmPurge. The
    // action is triggered directly, not by a key press.
    ui::testing::queueDialog([&](QDialog* d) {
        purgeShown = qobject_cast<frmPurge*>(d) != nullptr;
        return int(QDialog::Rejected);
    });
    main.mnuPurge->trigger();
    EXPECT_TRUE(purgeShown);

    // No events are processed between this and the checks, so closing must clear instance() and
    // reset the menu and its matching buttons at once.
    main.mdiArea->subWindowList()[0]->close();
    EXPECT_EQ(frmHistory::instance(), nullptr);
    EXPECT_TRUE(main.mnuOpen->isEnabled());
    EXPECT_TRUE(main.button("open")->isEnabled());
    for (QAction* a : {main.mnuPrint, main.mnuExport, main.button("print"), main.button("export")})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
}

TEST_F(HistoryWindow, AMainWindowGoesWithTheHistoryWindowInside)
{
    H h;
    {
        // The inner block destroys the main window while the history window is still open. The
        // checks after it require that this also clears the window's instance, the session's flag
        // and the current host, so nothing keeps pointing at destroyed windows.
        shell::frmVemla main;
        main.openSettings = [] { return true; };
        main.mnuOpen->trigger();
        ASSERT_NE(frmHistory::instance(), nullptr);
        EXPECT_TRUE(core::session().historyWindowOpen());
    }
    EXPECT_EQ(frmHistory::instance(), nullptr);
    EXPECT_FALSE(core::session().historyWindowOpen());
    EXPECT_EQ(core::CurrentHost(), nullptr);
}
