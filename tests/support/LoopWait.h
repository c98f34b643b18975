#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <functional>

namespace tavik::test {

// Runs the main loop until the condition holds or the time is up: for real sockets, processes
// and kernel events, never for timing logic.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    // Conditions about things outside the loop are looked at again at least this often.
    QTimer tick;
    tick.start(5);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Lets the loop run for a while, to show that something does not happen.
inline void runLoopFor(int ms)
{
    waitUntil([] { return false; }, ms);
}

} // namespace tavik::test
