#pragma once
// The one progress run of the program. Long operations (imports, exports, reception, backup,
// ...) report through these functions whether or not a window is there to show them; the GUI
// registers its progress window as the view, and without one nothing is shown.
#include <QElapsedTimer>
#include <QString>
#include <functional>

namespace qor::progress {

// What the progress window shows. A view is "closed" until the first call of a run and again
// after FinalizarProgressBar or the automatic close at 100%.
struct ProgressState {
    bool open = false;
    int minimum = 0;
    int maximum = 100;
    int value = 0;
    QString percent = QStringLiteral("0%"); // integer part of value * 100 / maximum; 100% for an empty range
};

// Starts a run: value 0 and the given range; the window opens when closed.
void IniciaProgressBar(int minimum, int maximum);
// Advances the run (nothing before the first IniciaProgressBar of the program). A step past
// the maximum stops at the maximum. Only a new percentage is shown; every step lets the view
// breathe. At "100%" the window stays a moment, then closes.
void IncrementaProgressBar(int step);
// Closes the window; nothing happens when it is closed already.
void FinalizarProgressBar();

// The caller's texts; each opens the window when it is closed.
void ProgressCaption(const QString& text);
void ProgressStatus(const QString& text); // first line, bold
void ProgressFile(const QString& text);   // second line
// The row of ten letters (index 0 to 9).
void ProgressLetter(int index, const QString& letter);
// Brings the window to the front.
void ProgressToFront();

const ProgressState& CurrentProgress();
// Back to a process in which no run has started (advances before the first run are ignored): tests.
void ResetProgressStarted();

// How a progress window presents the run. Every call is on the user-interface thread.
class ProgressView {
public:
    virtual ~ProgressView() = default;
    virtual void opened() = 0; // shown with the design texts
    virtual void closed() = 0;
    virtual void showValue(const ProgressState& s) = 0;
    virtual void setCaption(const QString& text) = 0;
    virtual void setStatus(const QString& text) = 0;
    virtual void setFile(const QString& text) = 0;
    virtual void setLetter(int index, const QString& letter) = 0;
    virtual void toFront() = 0;
    virtual void yield() = 0;        // let the interface breathe between records
    virtual void holdComplete() = 0; // the moment "100%" stays on screen
};
// nullptr: no window (headless runs).
void SetProgressView(ProgressView* view);

// Lets the view breathe (its yield) at most every kShowIntervalMs; nothing without a view.
void Breathe();

// The least time between two values a long loop shows.
inline constexpr int kShowIntervalMs = 50;

// The progress of a long loop (rows read, written, exported): tells `show` the value and the
// maximum at the start, when the whole percentage moves (no more often than every
// kShowIntervalMs) and when the maximum is reached; between, an advance costs a comparison. The
// interface breathes (Breathe()) at most every kShowIntervalMs meanwhile.
class Ticker {
public:
    using Show = std::function<void(qint64 value, qint64 maximum)>;
    explicit Ticker(Show show = {}) : show_(std::move(show)) {}
    Ticker(Show show, qint64 maximum) : show_(std::move(show)) { start(maximum); }

    // Value 0 of `maximum`, shown at once.
    void start(qint64 maximum);
    void advance(qint64 by = 1) { set(value_ + by); }
    // Values only grow within a run.
    void set(qint64 value)
    {
        value_ = value;
        if (value_ >= next_ || (++calls_ & 63) == 0)
            tick();
    }
    // Shows the value reached when it is not on screen yet (a loop that stopped short).
    void finish();

    qint64 value() const { return value_; }
    qint64 maximum() const { return maximum_; }

private:
    void tick();
    void showNow();
    qint64 nextPercentage() const;

    Show show_;
    qint64 maximum_ = 0;
    qint64 value_ = 0;
    qint64 next_ = 0;    // the first value of the next whole percentage
    qint64 shown_ = -1;  // the value last shown
    unsigned calls_ = 0; // the clock is read every 64 advances between percentages
    QElapsedTimer shownAt_, breathedAt_;
};

} // namespace qor::progress
