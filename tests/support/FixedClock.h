#pragma once
// The program's clock standing at a given moment while the object lives; the system clock
// comes back when it goes.
#include "platform/clock/Clock.h"

namespace qor::test {

class FixedClock {
public:
    explicit FixedClock(const QDateTime& at) : clock_(std::make_shared<Stopped>(at)) { Clock::setInstance(clock_); }
    ~FixedClock() { Clock::setInstance(nullptr); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    void set(const QDateTime& at) { clock_->at = at; }

private:
    struct Stopped : Clock {
        explicit Stopped(QDateTime t) : at(std::move(t)) {}
        QDateTime read() const override { return at; }
        QDateTime at;
    };
    std::shared_ptr<Stopped> clock_;
};

} // namespace qor::test
