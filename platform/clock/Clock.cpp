/*
 * Reads the local date and time through one replaceable, process-wide instance: now() asks its
 * virtual read(), and today() takes the date from now().
 */
#include "platform/clock/Clock.h"

namespace qor {

namespace {

std::shared_ptr<Clock>& instance()
{
    static std::shared_ptr<Clock> clock = std::make_shared<Clock>();
    return clock;
}

} // namespace

QDateTime Clock::read() const
{
    return QDateTime::currentDateTime();
}

QDateTime Clock::now()
{
    return instance()->read();
}

QDate Clock::today()
{
    return now().date();
}

void Clock::setInstance(std::shared_ptr<Clock> clock)
{
    instance() = clock ? std::move(clock) : std::make_shared<Clock>();
}

} // namespace qor
