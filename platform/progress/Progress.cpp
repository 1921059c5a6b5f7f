#include "platform/progress/Progress.h"

namespace qor::progress {

namespace {
ProgressState gState;
bool gActive = false; // a run has started at least once
ProgressView* gView = nullptr;

void ensureOpen()
{
    if (gState.open)
        return;
    gState = ProgressState{};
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
} // namespace

QString ProgressPercent(int value, int maximum)
{
    if (maximum <= 0)
        return QStringLiteral("100%");
    return QString::number(qint64(value) * 100 / maximum) + '%';
}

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
    gState.value = int(qBound(qint64(gState.minimum), qint64(gState.value) + step, qint64(gState.maximum)));
    const QString percent = ProgressPercent(gState.value, gState.maximum);
    // Only a new percentage is worth a repaint; a long run advances thousands of times.
    if (percent != gState.percent) {
        gState.percent = percent;
        if (gView)
            gView->showValue(gState);
    }
    if (gView)
        gView->yield();
    if (gState.percent == QLatin1String("100%")) {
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
    if (gView && gState.open) {
        gView->opened();
        gView->showValue(gState);
    }
}

bool ProgressStarted()
{
    return gActive;
}
void ResetProgressStarted()
{
    gActive = false;
}

} // namespace qor::progress
