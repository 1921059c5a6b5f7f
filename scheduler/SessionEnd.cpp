/*
 * Turns SIGTERM and SIGHUP into an ordinary quit of the Qt event loop: the signal handler writes
 * one byte to a socket pair, and a notifier on the other end reads it inside the loop and calls
 * quit().
 */
#include "scheduler/SessionEnd.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace qor::scheduler {

namespace {
int gWake[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: one byte to the event loop.
    [[maybe_unused]] ssize_t n = ::write(gWake[0], &byte, 1);
}
} // namespace

bool QuitOnSessionEnd()
{
    if (gWake[0] >= 0)
        return true;
    // The pair comes before the handlers, because onSignal writes to gWake[0] as soon as a signal
    // arrives.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gWake) != 0)
        return false;
    auto* notifier = new QSocketNotifier(gWake[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        notifier->setEnabled(false);
        char byte;
        [[maybe_unused]] ssize_t n = ::read(gWake[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGHUP, &sa, nullptr) == 0;
}

} // namespace qor::scheduler
