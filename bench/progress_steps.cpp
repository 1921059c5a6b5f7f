// Times the steps of a long run through the progress functions (the cost a reader or writer pays
// per record), with a view that only counts, as a headless run has.
#include "platform/progress/Progress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace qor;

namespace {
struct CountingView : progress::ProgressView {
    long repaints = 0;
    void opened() override {}
    void closed() override {}
    void showValue(const progress::ProgressState&) override { ++repaints; }
    void setCaption(const QString&) override {}
    void setStatus(const QString&) override {}
    void setFile(const QString&) override {}
    void setLetter(int, const QString&) override {}
    void toFront() override {}
    void yield() override {}
    void holdComplete() override {}
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2'000'000;
    CountingView view;
    progress::SetProgressView(&view);
    QElapsedTimer timer;
    timer.start();
    progress::IniciaProgressBar(0, steps);
    for (int i = 0; i < steps; ++i)
        progress::IncrementaProgressBar(1);
    std::printf("%d steps: %lld ms, %ld repaints\n", steps, static_cast<long long>(timer.elapsed()), view.repaints);
    progress::SetProgressView(nullptr);
    return 0;
}
