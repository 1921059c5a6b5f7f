/*
 * Saves and reloads window placements through the settings store, and centres dialogs, to pin down
 * which state, position, size and column widths survive. A typical test gives a window the name in
 * form_, calls SaveFormSettings(), checks the raw strings with value(), then loads them into a
 * fresh window of the same name. The section read or written depends on the process-wide
 * core::gstrUserId, so tests switch users by assigning it between calls. Positions and widths are
 * stored in twips, 1440 to the inch, so expectations convert through the widget's DPI.
 */
#include "core/gui/WindowPlacement.h"
#include "core/Globals.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/AreaHost.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace qor;

namespace {

// Grows through the whole process, so two tests never share a settings section even where the
// store outlives a single test.
int gWindowSerial = 0;

class WindowPlacementTest : public test::UiTest {
protected:
    void SetUp() override
    {
        test::UiTest::SetUp();
        form_ = QString("frmPlacement%1").arg(++gWindowSerial); // a section nobody else wrote
        // Set after the base SetUp() and cleared before the base TearDown(), so the user id does
        // not leak into another test.
        core::gstrUserId = "ana";
    }
    void TearDown() override
    {
        core::gstrUserId.clear();
        test::UiTest::TearDown();
    }

    // A resizable window with two report lists, as a list window of the program has.
    std::unique_ptr<QWidget> listWindow(int firstListColumns = 3)
    {
        auto w = std::make_unique<QWidget>();
        w->setObjectName(form_);
        w->setGeometry(40, 50, 400, 300);
        for (auto [name, columns] :
             {std::pair{QString("lsvHistory"), firstListColumns}, std::pair{QString("lsvOutra"), 2}}) {
            auto* t = new QTreeWidget(w.get());
            t->setObjectName(name);
            t->setColumnCount(columns);
            // A known starting width of 60 pixels lets a test tell a restored column from one left
            // alone.
            for (int c = 0; c < columns; ++c)
                t->header()->resizeSection(c, 60);
        }
        return w;
    }
    QTreeWidget* list(QWidget* w, const char* name) { return w->findChild<QTreeWidget*>(name); }

    QString value(const QString& user, const QString& name)
    {
        return settings::GetSetting("Coordinates/" + user + "/" + form_, name);
    }
    // Pixels to twips at the widget's horizontal DPI: at 96 DPI, 90 pixels give 90 * 1440 / 96 =
    // 1350. Serves column widths as well as Left.
    static int twX(QWidget* w, int px) { return qRound(px * 1440.0 / w->logicalDpiX()); }

    QString form_;
};

} // namespace

TEST_F(WindowPlacementTest, FirstOpeningMaximisesOnlyResizableWindows)
{
    auto w = listWindow();
    core::LoadFormSettings(w.get());
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);

    QDialog fixed;
    fixed.setObjectName(form_ + "Fixo");
    fixed.setFixedSize(200, 100);
    fixed.move(70, 80);
    core::LoadFormSettings(&fixed);
    EXPECT_FALSE(fixed.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(fixed.pos(), QPoint(70, 80)); // keeps its own position
}

TEST_F(WindowPlacementTest, NormalWindowRoundTripsPositionSizeAndColumns)
{
    auto w = listWindow();
    w->setGeometry(30, 45, 420, 310);
    list(w.get(), "lsvHistory")->header()->resizeSection(2, 90);
    list(w.get(), "lsvOutra")->header()->resizeSection(0, 33);
    core::SaveFormSettings(w.get());
    EXPECT_EQ(value("ana", "WindowState"), "0");
    EXPECT_EQ(value("ana", "Left"), QString::number(twX(w.get(), w->x())));
    // Column keys count from 1 while header sections count from 0: section 2 is stored as
    // ColumnWidth.3.
    EXPECT_EQ(value("ana", "lsvHistory.ColumnWidth.3"), QString::number(twX(w.get(), 90)));
    EXPECT_EQ(value("ana", "lsvOutra.ColumnWidth.1"), QString::number(twX(w.get(), 33)));

    // Reopened with one column fewer in the first list: the widths it finds come back.
    auto again = listWindow(2);
    core::LoadFormSettings(again.get());
    EXPECT_FALSE(again->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(again->frameGeometry(), w->frameGeometry());
    EXPECT_EQ(list(again.get(), "lsvHistory")->header()->sectionSize(1), 60);
    EXPECT_EQ(list(again.get(), "lsvOutra")->header()->sectionSize(0), 33);

    // Closed maximised: state 2, the last normal placement kept; it reopens maximised.
    again->move(300, 300);
    again->setWindowState(Qt::WindowMaximized);
    core::SaveFormSettings(again.get());
    EXPECT_EQ(value("ana", "WindowState"), "2");
    // Left still holds the first window's position, not the 300 moved to just before maximising: a
    // maximised window changes the state and leaves the place alone.
    EXPECT_EQ(value("ana", "Left"), QString::number(twX(w.get(), w->x())));
    auto third = listWindow();
    core::LoadFormSettings(third.get());
    EXPECT_TRUE(third->windowState() & Qt::WindowMaximized);

    // Closed minimised: recorded as normal.
    third->setWindowState(Qt::WindowMinimized);
    core::SaveFormSettings(third.get());
    EXPECT_EQ(value("ana", "WindowState"), "0");
}

// The fallback works value by value: a missing or unreadable value, or a stored -1, is looked for
// in the Default section, and failing that the window keeps what it had.
TEST_F(WindowPlacementTest, DefaultSectionAndBadValues)
{
    settings::SaveSetting("Coordinates/Default/" + form_, "Left", "1500");
    settings::SaveSetting("Coordinates/Default/" + form_, "WindowState", "0");
    settings::SaveSetting("Coordinates/Default/" + form_, "lsvOutra.ColumnWidth.2", "1200");
    settings::SaveSetting("Coordinates/ana/" + form_, "Left", "-1");  // a stored -1 is "not stored"
    settings::SaveSetting("Coordinates/ana/" + form_, "Top", "-600"); // dragged above the screen
    settings::SaveSetting("Coordinates/ana/" + form_, "Width", "abc");
    auto w = listWindow();
    const QPoint before = w->pos();
    core::LoadFormSettings(w.get());
    EXPECT_FALSE(w->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w->x(), qRound(1500 * w->logicalDpiX() / 1440.0));
    EXPECT_EQ(w->y(), before.y()); // not applied
    EXPECT_EQ(w->width(), 400);    // unreadable: the default section had none
    EXPECT_EQ(list(w.get(), "lsvOutra")->header()->sectionSize(1), qRound(1200 * w->logicalDpiX() / 1440.0));
    EXPECT_EQ(list(w.get(), "lsvOutra")->header()->sectionSize(0), 60); // nothing anywhere: unchanged
}

TEST_F(WindowPlacementTest, UsersKeepTheirOwnPlacementAndDefaultEditsTheShared)
{
    auto w = listWindow();
    w->move(100, 120);
    core::SaveFormSettings(w.get());
    core::gstrUserId = "ANA"; // user ids are case-blind
    auto again = listWindow();
    core::LoadFormSettings(again.get());
    EXPECT_EQ(again->pos(), QPoint(100, 120));

    core::gstrUserId = "bia";
    auto other = listWindow();
    core::LoadFormSettings(other.get());
    // Nothing is stored for "bia" nor, so far, in the shared section, so this counts as a first
    // opening; the placement saved for "ana" is not borrowed.
    EXPECT_TRUE(other->windowState() & Qt::WindowMaximized);

    core::gstrUserId = "Default";
    // LoadFormSettings() left this window maximised, and a maximised one does not record its
    // position, so it goes back to normal before being moved.
    other->setWindowState(Qt::WindowNoState);
    other->move(10, 20);
    core::SaveFormSettings(other.get());
    EXPECT_FALSE(value("Default", "Left").isEmpty());

    // An unattended run (no user) has a section of its own.
    core::gstrUserId.clear();
    auto unattended = listWindow();
    unattended->move(200, 210);
    core::SaveFormSettings(unattended.get());
    core::gstrUserId = "Default";
    auto check = listWindow();
    core::LoadFormSettings(check.get());
    // (10, 20) shows that the unattended save at (200, 210) did not overwrite the shared
    // placement.
    EXPECT_EQ(check->pos(), QPoint(10, 20));
}

TEST_F(WindowPlacementTest, MainWindowKeepsNoColumnsAndCenterForm)
{
    QMainWindow main;
    main.setObjectName(form_);
    auto* t = new QTreeWidget(&main);
    t->setObjectName("lsvMain");
    main.setCentralWidget(t);
    main.setGeometry(10, 10, 300, 200);
    core::SaveFormSettings(&main);
    EXPECT_TRUE(value("ana", "lsvMain.ColumnWidth.1").isEmpty());
    EXPECT_FALSE(value("ana", "Height").isEmpty());

    QDialog d;
    d.resize(200, 100);
    core::CenterForm(&d);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(d.frameGeometry().center().x(), screen.center().x());
    EXPECT_NEAR(d.frameGeometry().center().y(), screen.center().y(), 1);
}

TEST_F(WindowPlacementTest, CenterFormSizesADialogNotShownYet)
{
    // A dialog whose layout fixes its size is centred by that size, not by a default one.
    QDialog d;
    auto* layout = new QVBoxLayout(&d);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* box = new QWidget;
    box->setFixedSize(150, 60);
    layout->addWidget(box);
    core::CenterForm(&d);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Qt gives an unshown widget a default size of 640 by 480 until its layout is applied; the
    // 150-pixel box plus margins stays under 300, so this check tells the two apart.
    EXPECT_LT(d.width(), 300);
    EXPECT_NEAR(d.frameGeometry().center().x(), screen.center().x(), 1);
    EXPECT_NEAR(d.frameGeometry().center().y(), screen.center().y(), 1);
}

TEST_F(WindowPlacementTest, FixedChildWindowsNeverOpenOrCloseMaximised)
{
    // State of a child already open in the area. It matters because QMdiArea by default maximises
    // the next subwindow activated after a maximised one.
    enum Other { None, Maximised, Normal };
    const struct {
        const char* name;
        bool fixed;
        Other other;
        const char* stored; // "WindowState" stored for the user before opening; nullptr: none
        bool maximised;     // as opened
        const char* saved;  // "WindowState" recorded when it closes
    } cases[] = {
        {"resizable alone", false, None, nullptr, true, "2"},
        {"resizable over a maximised child", false, Maximised, nullptr, true, "2"},
        {"resizable stored normal", false, None, "0", false, "0"},
        {"fixed alone", true, None, nullptr, false, "0"},
        {"fixed over a maximised child", true, Maximised, nullptr, false, "0"},
        {"fixed over a maximised child, maximised stored", true, Maximised, "2", false, "0"},
        {"fixed over a normal child", true, Normal, nullptr, false, "0"},
    };
    // With CustomizeWindowHint the frame gets just the parts named here, so it has no minimise or
    // maximise button.
    const Qt::WindowFlags fixedFrame = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A section per case, as an earlier case's saved "2" would otherwise change how the next
        // one opens.
        const QString form = form_ + QString::number(++n);
        test::AreaHost host;
        host.area.resize(900, 700);
        host.area.show();

        QMdiSubWindow* otherFrame = nullptr;
        if (c.other != None) {
            auto* other = new QWidget;
            other->setWindowTitle("Histórico");
            host.addChild(other, {});
            otherFrame = qobject_cast<QMdiSubWindow*>(other->parentWidget());
            if (c.other == Maximised)
                otherFrame->showMaximized();
            other->show();
            QApplication::processEvents();
            // A precondition: the case means nothing unless the first child really reached its
            // state, which is why events are processed first.
            ASSERT_EQ(otherFrame->isMaximized(), c.other == Maximised);
        }

        if (c.stored)
            settings::SaveSetting("Coordinates/ana/" + form, "WindowState", c.stored);
        auto* w = new QWidget;
        w->setObjectName(form);
        if (c.fixed)
            w->setFixedSize(300, 200);
        else
            w->resize(300, 200);
        host.addChild(w, c.fixed ? fixedFrame : Qt::WindowFlags());
        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        // The frame takes its size from the content before CenterForm() runs, since centring
        // depends on the size. LoadFormSettings() follows so that a stored state has the last word
        // for resizable windows.
        frame->adjustSize();
        core::CenterForm(w);
        core::LoadFormSettings(w);
        w->show();
        QApplication::processEvents();

        EXPECT_EQ(frame->isMaximized(), c.maximised);
        if (c.fixed) {
            // Centred in the area, with its own frame, whatever the other child does.
            const QPoint centre = QRect(QPoint(0, 0), host.area.viewport()->size()).center();
            // A subwindow's geometry is relative to the viewport, hence a centre measured from (0,
            // 0); one pixel of tolerance absorbs the rounding of odd sizes.
            EXPECT_NEAR(frame->geometry().center().x(), centre.x(), 1);
            EXPECT_NEAR(frame->geometry().center().y(), centre.y(), 1);
            EXPECT_EQ(w->size(), QSize(300, 200));
            if (otherFrame) {
                EXPECT_EQ(otherFrame->isMaximized(), c.other == Maximised);
            }
            // Nothing maximises it afterwards either.
            frame->showMaximized();
            QApplication::processEvents();
            EXPECT_FALSE(frame->isMaximized());
        }
        core::SaveFormSettings(w);
        frame->close();
        // A fixed window records "0" even with "2" stored beforehand, so a stale maximised state
        // is replaced when it closes.
        EXPECT_EQ(settings::GetSetting("Coordinates/ana/" + form, "WindowState"), c.saved);
    }
}

TEST_F(WindowPlacementTest, AFixedWindowClosedMaximisedRecordsTheNormalState)
{
    QDialog fixed;
    fixed.setObjectName(form_);
    fixed.setFixedSize(200, 100);
    fixed.move(70, 80);
    core::SaveFormSettings(&fixed);
    // The position from the normal save, kept to compare after the maximised one. The second save
    // must write WindowState and leave Left untouched.
    const QString left = value("ana", "Left");
    fixed.setWindowState(Qt::WindowMaximized);
    core::SaveFormSettings(&fixed);
    EXPECT_EQ(value("ana", "WindowState"), "0");
    EXPECT_EQ(value("ana", "Left"), left); // only a normal window writes its place
    QDialog again;
    again.setObjectName(form_);
    again.setFixedSize(200, 100);
    core::LoadFormSettings(&again);
    EXPECT_FALSE(again.windowState() & Qt::WindowMaximized);
}
