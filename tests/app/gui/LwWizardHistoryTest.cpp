// The LW import wizard and the history window together: "Concluir" lists the LW statement and the
// account-summary group of the month, the earlier file of the same month replaced.
#include "core/Router.h"
#include "history/gui/HistoryWindows.h"
#include "history/gui/frmHistory.h"
#include "import/ImportRun.h"
#include "import/gui/ImportWindows.h"
#include "import/gui/frmImportLW.h"
#include "platform/settings/Settings.h"
#include "tests/import/LwSample.h"
#include "tests/support/gui/AreaHost.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

using namespace qor;
namespace s = qor::test::lwfile;

namespace {
class LwWizardHistoryTest : public s::LwFixture {};
} // namespace

TEST_F(LwWizardHistoryTest, ConcluirListsTheStatementAndTheMonthsGroup)
{
    test::AreaHost host;
    settings::SaveSetting("Settings", "ShowFirstScreen", "1");
    // A new router holds no windows from earlier tests; the two registrations that follow supply
    // the ones needed here.
    core::router() = core::Router();
    import::RegisterImportWindows(core::router());
    history::RegisterHistoryWindows(core::router());

    s::AccountSummary noCycle;
    noCycle.cycleAccount = "";
    receive("LW_1.txt", s::file({s::header(), s::layout3(noCycle), s::layout4({.name = "CONTA ANTIGA"})}));
    // Same account and month as the row expected below, but a later date and another name. CONTA
    // ANTIGA must then disappear from the list, leaving only CONTA NOVA for 03/2024.
    receive("LW_2.txt",
            s::file({s::header("123456789", "20240320"), s::layout3(noCycle), s::layout4({.name = "CONTA NOVA"})}));
    receive("LW_3.txt", s::file({s::header("222222222", "20240316"), s::layout1({}), s::layout2({})}));

    core::router().open(core::WindowId::ImportLW);
    import::frmImportLW* w = import::frmImportLW::instance();
    ASSERT_NE(w, nullptr);
    w->cmdNext->click();
    // The label holds plain line feeds, so the constant's "\r\n" is converted before comparing.
    ASSERT_EQ(w->lblDescription[3]->text(), QString(import::kSucesso).replace("\r\n", "\n"));
    w->cmdNext->click(); // "Concluir"
    // Pending deletions and then the remaining events are handled before the history window is
    // looked up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    history::frmHistory* h = history::frmHistory::instance();
    ASSERT_NE(h, nullptr);
    QStringList shown;
    for (int i = 0; i < h->lsvHistory->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = h->lsvHistory->topLevelItem(i);
        shown << item->text(0) + "|" + item->text(1) + "|" + item->text(4);
    }
    // Sorting makes the check independent of the list's own order. Three received files give two
    // rows, because the second summary replaces the first.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"03/2024|123456789 - CONTA NOVA|LW4410 - Real",
                                  "10/04/2024|EMPRESA TESTE LTDA|LW4410 - Real"}));
    // The window goes first, while its host still exists. The host is a local object, so the
    // global pointer to it is cleared before the function ends.
    delete h;
    core::SetHost(nullptr);
    core::router() = core::Router();
}
