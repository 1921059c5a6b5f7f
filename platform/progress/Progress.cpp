/*
 * Keeps the state of one progress run in file-level variables and passes changes on to the
 * registered view, if there is one. A call that reports something first opens the run when it is
 * closed, which resets range, value and percentage; reaching 100% or an explicit end closes it.
 * Ticker stands apart from that state: it thins out a loop's advances and hands the values worth
 * showing to its own callback, sharing only the throttled breathing.
 */
#include "platform/progress/Progress.h"

#include <limits>

namespace qor::progress {

namespace {
ProgressState gState;
bool gActive = false; // a run has started at least once
int gPercent = 0;     // gState.percent as a number
ProgressView* gView = nullptr;

void ensureOpen()
{
    if (gState.open)
        return;
    gState = ProgressState{};
    gPercent = 0;
    gState.open = true;
    if (gView)
        gView->opened();
}

void close()
{
    if (!gState.open)
        return;
    gState.open = false;
    if (gView)
        gView->closed();
}

// Counts from zero whatever the minimum, and truncates: 199 of 200 is 99, so 100 comes only once
// the maximum is reached. An empty range is complete at once.
int percentOf(qint64 value, qint64 maximum)
{
    return maximum <= 0 ? 100 : int(value * 100 / maximum);
}
} // namespace

void IniciaProgressBar(int minimum, int maximum)
{
    ensureOpen();
    gState.value = 0;
    gActive = true;
    gState.minimum = minimum;
    gState.maximum = qMax(minimum, maximum);
    gState.value = qBound(gState.minimum, gState.value, gState.maximum);
    if (gView)
        gView->showValue(gState);
}

void IncrementaProgressBar(int step)
{
    if (!gActive)
        return;
    ensureOpen();
    // Added in 64 bits so that a large step cannot overflow before it is cut to the range.
    gState.value = int(qBound(qint64(gState.minimum), qint64(gState.value) + step, qint64(gState.maximum)));
    const int percent = percentOf(gState.value, gState.maximum);
    // Only a new percentage is worth a repaint; a long run advances thousands of times.
    if (percent != gPercent) {
        gPercent = percent;
        gState.percent = QString::number(percent) + '%';
        if (gView)
            gView->showValue(gState);
    }
    // Every step lets the window breathe; the window's own breath is throttled.
    if (gView)
        gView->yield();
    if (percent == 100) {
        if (gView)
            gView->holdComplete();
        close();
    }
}

void FinalizarProgressBar()
{
    close();
}

void ProgressCaption(const QString& text)
{
    ensureOpen();
    if (gView)
        gView->setCaption(text);
}

void ProgressStatus(const QString& text)
{
    ensureOpen();
    if (gView)
        gView->setStatus(text);
}

void ProgressFile(const QString& text)
{
    ensureOpen();
    if (gView)
        gView->setFile(text);
}

void ProgressLetter(int index, const QString& letter)
{
    ensureOpen();
    if (gView && index >= 0 && index < 10)
        gView->setLetter(index, letter);
}

void ProgressToFront()
{
    ensureOpen();
    if (gView)
        gView->toFront();
}

const ProgressState& CurrentProgress()
{
    return gState;
}

void SetProgressView(ProgressView* view)
{
    if (gView && gState.open)
        gView->closed();
    gView = view;
    // A view set in mid-run gets the range and value, but not the texts or letters sent before,
    // which are not stored.
    if (gView && gState.open) {
        gView->opened();
        gView->showValue(gState);
    }
}

void Breathe()
{
    static QElapsedTimer last;
    if (!gView || (last.isValid() && last.elapsed() < kShowIntervalMs))
        return;
    // Restarted before the yield, so that a call made from inside it is already held back.
    last.start();
    gView->yield();
}

void Ticker::start(qint64 maximum)
{
    maximum_ = qMax<qint64>(0, maximum);
    value_ = 0;
    shown_ = -1;
    calls_ = 0;
    showNow();
    breathedAt_.start();
}

void Ticker::tick()
{
    if (breathedAt_.elapsed() >= kShowIntervalMs) {
        Breathe();
        breathedAt_.start();
    }
    // Every 64th set() comes here for the clock alone, with no new percentage due.
    if (value_ < next_)
        return;
    // A new whole percentage: shown unless the last value shown is too recent; the end always is.
    if ((maximum_ > 0 && value_ >= maximum_) || shownAt_.elapsed() >= kShowIntervalMs)
        showNow();
    else
        next_ = nextPercentage();
}

qint64 Ticker::nextPercentage() const
{
    if (maximum_ <= 0)
        return value_ + 1;
    if (value_ >= maximum_)
        return std::numeric_limits<qint64>::max();
    // The first value of the next whole percentage.
    const qint64 percent = percentOf(value_, maximum_) + 1;
    // Rounded up: with a maximum of 250 and 3 reached, 2% starts at (2 * 250 + 99) / 100 = 5.
    return qMax(value_ + 1, (percent * maximum_ + 99) / 100);
}

void Ticker::showNow()
{
    shown_ = value_;
    shownAt_.start();
    if (show_)
        show_(value_, maximum_);
    next_ = nextPercentage();
}

void Ticker::finish()
{
    // Catches a last value that tick() held back as too recent or that fell between two
    // percentages.
    if (value_ != shown_)
        showNow();
}

void ResetProgressStarted()
{
    gActive = false;
}

} // namespace qor::progress
