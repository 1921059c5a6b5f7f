/*
 * Checks the progress run, the window that displays it and the ticker for long loops. A run is
 * started with a range, advanced by steps and closed by reaching its maximum or by being finished,
 * and it reports to whichever view is installed. Some tests install a counting view to see how
 * often a run repaints, yields or pauses; others use the real window and read its labels. The
 * current run and the view are shared by the whole process, so the fixture ends any open run and
 * installs the window again around each of its tests.
 */
#include "platform/progress/Progress.h"
#include "core/Globals.h"
#include "shell/gui/frmProgressStatus.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QThread>

using namespace qor;

namespace {
// Counts what a run asks of its view.
struct CountingView : progress::ProgressView {
    // The underscores keep the counters apart from the methods opened() and closed(), which would
    // otherwise clash with them.
    int opened_ = 0, closed_ = 0, values = 0, yields = 0, holds = 0;
    void opened() override { ++opened_; }
    void closed() override { ++closed_; }
    void showValue(const progress::ProgressState&) override { ++values; }
    void setCaption(const QString&) override {}
    void setStatus(const QString&) override {}
    void setFile(const QString&) override {}
    void setLetter(int, const QString&) override {}
    void toFront() override {}
    void yield() override { ++yields; }
    void holdComplete() override { ++holds; }
};

class ProgressTest : public test::UiTest {
protected:
    // A run left open is finished before the window view is installed, so a test begins with no
    // run in progress.
    void SetUp() override
    {
        test::UiTest::SetUp();
        progress::FinalizarProgressBar();
        shell::InstallProgressWindow();
    }
    void TearDown() override
    {
        progress::FinalizarProgressBar();
        shell::InstallProgressWindow();
        test::UiTest::TearDown();
    }
};
} // namespace

// The percentage is cut off, not rounded: 3 of 7 is 42.86 and reads 42%, and 1999999999 of
// 2000000000 reads 99%. An empty range counts as complete. The large values fit an int, but
// multiplied by 100 they do not, so the calculation needs a wider type.
TEST_F(ProgressTest, PercentIsTheIntegerPartOfTheShare)
{
    CountingView view;
    progress::SetProgressView(&view);
    struct Case {
        int value, maximum;
        const char* percent;
    } cases[] = {{3, 7, "42%"},
                 {0, 7, "0%"},
                 {7, 7, "100%"},
                 {1, 3, "33%"},
                 {0, 0, "100%"},
                 {2000000000, 2000000000, "100%"},
                 {1999999999, 2000000000, "99%"}};
    for (const auto& c : cases) {
        // Most cases stop short of their maximum and leave the run open; it is ended here so that
        // the next one starts from zero.
        progress::FinalizarProgressBar();
        progress::IniciaProgressBar(0, c.maximum);
        progress::IncrementaProgressBar(c.value);
        EXPECT_EQ(progress::CurrentProgress().percent, c.percent) << c.value << "/" << c.maximum;
    }
}

TEST_F(ProgressTest, NothingMovesBeforeTheFirstRun)
{
    // Earlier tests in the same process have started runs, so the state of "no run yet" has to be
    // restored. A step must then neither open a run nor show the window.
    progress::ResetProgressStarted();
    progress::IncrementaProgressBar(5);
    EXPECT_FALSE(progress::CurrentProgress().open);
    EXPECT_TRUE(!shell::ProgressWindow() || shell::ProgressWindow()->isHidden());
}

// Follows one run in the real window. The percentages are whole parts of i/7, for example 2/7 =
// 28.57 gives 28%, and the seventh step reaches the maximum, which closes the window.
TEST_F(ProgressTest, SevenStepsReadTheirPercentagesAndCloseAtTheEnd)
{
    progress::ProgressStatus("Importando arquivos"); // set before the run: opens the window with the text
    shell::frmProgressStatus* w = shell::ProgressWindow();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->lblStatus->text(), "Importando arquivos");
    EXPECT_EQ(w->windowTitle(), " Status do Processo ...");
    EXPECT_EQ(w->lbl[0]->text() + w->lbl[9]->text(), "A.");

    progress::IniciaProgressBar(0, 7);
    QStringList seen;
    for (int i = 0; i < 7; ++i) {
        progress::IncrementaProgressBar(1);
        seen << w->lblPercentagem->text();
        // The last step is left out because it hides the window; its label can still be read, as
        // the window object remains.
        if (i < 6) {
            EXPECT_TRUE(w->isVisible());
        }
    }
    EXPECT_EQ(seen.join(' '), "14% 28% 42% 57% 71% 85% 100%");
    EXPECT_EQ(w->ProgressBar->value(), 7);
    EXPECT_FALSE(w->isVisible()); // closed itself after the pause

    progress::FinalizarProgressBar(); // already closed: nothing happens
    EXPECT_FALSE(w->isVisible());

    progress::ProgressFile("x"); // a new window starts from the design texts
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->lblStatus->text(), "");
    EXPECT_EQ(w->lblPercentagem->text(), "0%");
}

// A step beyond the end is held at the maximum: 4 + 100 in a range of 10 gives 10. Reaching it
// pauses once and closes the run. A range of 0 to 0 still opens, and closes at its first step.
TEST_F(ProgressTest, StepPastTheMaximumStopsThereAndEmptyRangeIsComplete)
{
    CountingView view;
    progress::SetProgressView(&view);
    progress::IniciaProgressBar(0, 10);
    progress::IncrementaProgressBar(4);
    EXPECT_EQ(progress::CurrentProgress().value, 4);
    progress::IncrementaProgressBar(100);
    EXPECT_EQ(progress::CurrentProgress().value, 10);
    EXPECT_EQ(progress::CurrentProgress().percent, "100%");
    EXPECT_FALSE(progress::CurrentProgress().open);
    EXPECT_EQ(view.holds, 1);

    progress::IniciaProgressBar(0, 0);
    EXPECT_TRUE(progress::CurrentProgress().open);
    progress::IncrementaProgressBar(1);
    EXPECT_EQ(progress::CurrentProgress().percent, "100%");
    EXPECT_FALSE(progress::CurrentProgress().open);
}

TEST_F(ProgressTest, LongRunRepaintsOncePerPercent)
{
    // The mechanism, not the clock (timing: bench/progress_steps): one repaint per new percentage.
    CountingView view;
    progress::SetProgressView(&view);
    const int n = 2'000'000;
    progress::IniciaProgressBar(0, n);
    for (int i = 0; i < n; ++i)
        progress::IncrementaProgressBar(1);
    // With 2,000,000 steps a new percentage comes every 20,000, so 0% to 100% make 101 repaints.
    // The view still gets a yield at every step, so the window stays responsive between repaints.
    EXPECT_EQ(view.values, 101); // the start, then each new percentage
    EXPECT_EQ(view.yields, n);
    EXPECT_EQ(view.holds, 1);
}

// A long loop's ticker: what it shows, for loops fast and slow.
TEST(ProgressTicker, ShowsTheStartEachNewPercentageNoOftenerThanTheIntervalAndTheEnd)
{
    struct Case {
        const char* what;
        qint64 maximum, steps;
        // The 60 ms must be longer than the ticker's minimum interval between showings. With a
        // shorter pause, values would be skipped and the expected lists would no longer hold.
        int pauseMs; // between advances
        QList<qint64> shown;
    } cases[] = {
        {"a slow loop shows every value that is a new percentage", 3, 3, 60, {0, 1, 2, 3}},
        {"past the maximum nothing more", 2, 5, 60, {0, 1, 2}},
        {"an empty run shows its end at once", 0, 0, 0, {0}},
    };
    for (const Case& c : cases) {
        QList<qint64> shown;
        // The callback stands in for a view; it gets the maximum with every value, which must
        // remain the one passed to start().
        progress::Ticker t([&](qint64 value, qint64 maximum) {
            EXPECT_EQ(maximum, c.maximum) << c.what;
            shown << value;
        });
        t.start(c.maximum);
        for (qint64 i = 0; i < c.steps; ++i) {
            if (c.pauseMs)
                QThread::msleep(c.pauseMs);
            t.advance();
        }
        EXPECT_EQ(shown, c.shown) << c.what;
    }
}

TEST(ProgressTicker, AMillionRowsShowAtMostEachPercentageOnceAndTheLoopThatStopsShortShowsWhereItStopped)
{
    QList<qint64> shown;
    progress::Ticker t([&](qint64 value, qint64) { shown << value; });
    const qint64 n = 1'000'000;
    QElapsedTimer timer;
    timer.start();
    t.start(n);
    // Stops ten rows early, at 999,990 of 1,000,000, so the end is never reached and finish() has
    // something left to show.
    for (qint64 i = 0; i < n - 10; ++i)
        t.advance();
    ASSERT_LE(shown.size(), 101);
    EXPECT_EQ(shown.front(), 0);
    for (int i = 1; i < shown.size(); ++i)
        EXPECT_GT(shown[i] * 100 / n, shown[i - 1] * 100 / n) << "one value per whole percentage";
    // Bounds the number of showings by time as well: one per elapsed interval, plus two for the
    // start and for rounding. The timer was started before the ticker, so it covers all of them.
    EXPECT_LE(shown.size(), 2 + timer.elapsed() / progress::kShowIntervalMs);
    // Shows the last value even though its percentage, 99, may have been shown already. A second
    // call finds that value on screen and adds nothing.
    t.finish();
    EXPECT_EQ(shown.back(), n - 10);
    const int before = int(shown.size());
    t.finish(); // on screen already
    EXPECT_EQ(shown.size(), before);
}

TEST(ProgressTicker, ABreathAtMostEveryIntervalWhileTheValueStands)
{
    CountingView view;
    progress::SetProgressView(&view);
    // No callback and a maximum passed straight to the constructor. One percent is 10,000,000
    // steps here, so the yields counted come from the interval and not from new percentages.
    progress::Ticker t({}, 1'000'000'000);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300)
        t.advance(); // far below one percentage
    // Detaches the counting view before it goes out of scope, because this test has no fixture to
    // install the window again.
    progress::SetProgressView(nullptr);
    EXPECT_GE(view.yields, 2);
    EXPECT_LE(view.yields, 300 / progress::kShowIntervalMs + 1);
}

TEST_F(ProgressTest, TextsReachingAWindowThatIsGoneAreDropped)
{
    progress::IniciaProgressBar(0, 10);
    ASSERT_NE(shell::ProgressWindow(), nullptr);
    delete shell::ProgressWindow(); // its main window closed and took it along
    ASSERT_EQ(shell::ProgressWindow(), nullptr);
    // Deleting the window does not end the run. The calls below therefore reach a view whose
    // window is gone, and must drop their texts without touching it while the count still
    // advances.
    ASSERT_TRUE(progress::CurrentProgress().open);
    progress::ProgressCaption("Backup");
    progress::ProgressStatus("Copiando...");
    progress::ProgressFile("VemlaIndex.DAT");
    progress::ProgressLetter(3, "X");
    progress::ProgressToFront();
    progress::IncrementaProgressBar(1);
    EXPECT_EQ(progress::CurrentProgress().value, 1);
    // The next run opens a window again.
    progress::FinalizarProgressBar();
    // With the old run finished, the first text creates a new window, just as a status set before
    // a run does.
    progress::ProgressStatus("De novo");
    ASSERT_NE(shell::ProgressWindow(), nullptr);
    EXPECT_EQ(shell::ProgressWindow()->lblStatus->text(), "De novo");
}
