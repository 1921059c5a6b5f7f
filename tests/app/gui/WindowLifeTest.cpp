// Child windows of the main window opened, closed and reopened in the orders users take, as
// the program wires them: nothing may use a window after it is gone.
#include "app/ProgramWindows.h"
#include "core/Globals.h"
#include "core/Session.h"
#include "export/gui/ExportWizard.h"
#include "history/gui/frmHistory.h"
#include "shell/gui/frmVemla.h"
#include "tests/export/gui/WizardFixture.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace qor;

namespace {

class WindowLife : public test::ExportWizardTest {
protected:
    shell::frmVemla* main = nullptr;
    QString st2;

    void SetUp() override
    {
        ExportWizardTest::SetUp();
        core::router() = core::Router();
        app::RegisterProgramWindows(core::router());
        st2 = statement(2);
        card(st2, 654, "EMPRESA DOIS", 376600006541001, "MARIA");
        spend(st2, 376600006541001, 0, "2024-03-06", "+", 2500);
        test::StoredLayout l = sample();
        l.name = QString::fromUtf8("Padrão");
        l.isDefault = true;
        store(l);
        main = new shell::frmVemla;
        main->openSettings = [] { return true; };
        main->resize(1200, 800);
        main->show();
        flush();
    }
    void TearDown() override
    {
        delete main;
        flush();
        core::router() = core::Router();
        ExportWizardTest::TearDown();
    }

    static void flush()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    static void click(QWidget* w)
    {
        QTest::mouseClick(w, Qt::LeftButton);
        flush();
    }
    static QTreeWidgetItem* row(QTreeWidget* list, const QString& file)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(3) == file || list->topLevelItem(i)->text(3).contains(file))
                return list->topLevelItem(i);
        return nullptr;
    }
    static void clickRow(QTreeWidget* list, QTreeWidgetItem* item)
    {
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        flush();
    }
    void activateMain()
    {
        QApplication::setActiveWindow(main);
        flush();
    }
    QList<QMdiSubWindow*> frames() const { return main->mdiArea->subWindowList(); }
    // Frames whose window is gone or hidden while the frame shows.
    int emptyFrames() const
    {
        int n = 0;
        for (QMdiSubWindow* f : frames())
            if (f->isVisible() && (!f->widget() || !f->widget()->isVisible()))
                ++n;
        return n;
    }
};

TEST_F(WindowLife, HistoryClosedAndReopenedAfterTheReportWindow)
{
    for (int round = 0; round < 4; ++round) {
        main->mnuOpen->trigger();
        flush();
        history::frmHistory* h = history::frmHistory::instance();
        ASSERT_NE(h, nullptr);
        QTreeWidgetItem* item = row(h->lsvHistory, st);
        ASSERT_NE(item, nullptr) << h->lsvHistory->topLevelItemCount();
        clickRow(h->lsvHistory, item);
        ui::testing::queueDialog([](QDialog*) { return int(QDialog::Rejected); });
        QTest::mouseDClick(h->lsvHistory->viewport(), Qt::LeftButton, {},
                           h->lsvHistory->visualItemRect(item).center());
        flush();
        click(h->cmdClose);
        activateMain();
        EXPECT_EQ(emptyFrames(), 0);
    }
}

} // namespace
