#pragma once
// The one place the program reads the date and time. A test replaces the clock for the whole
// process instead of each module keeping a clock of its own.
#include <QDate>
#include <QDateTime>
#include <memory>

namespace qor {

class Clock {
public:
    virtual ~Clock() = default;

    // Local date and time, and today's date.
    static QDateTime now();
    static QDate today();

    // Replaces the clock until the next call; nullptr brings the system clock back.
    static void setInstance(std::shared_ptr<Clock> clock);

protected:
    virtual QDateTime read() const;
};

} // namespace qor
