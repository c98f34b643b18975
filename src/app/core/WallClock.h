#pragma once

#include <QDateTime>

#include <functional>

namespace tavik {

// The handle of a scheduled wall-clock wake-up. Copies cancel the same wake-up; dropping one
// cancels nothing.
class WakeUp {
public:
    WakeUp() = default;
    explicit WakeUp(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    void cancel() const
    {
        if (cancel_)
            cancel_();
    }

private:
    std::function<void()> cancel_;
};

// A wall clock with main-thread wake-ups at given dates.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual QDateTime now() const = 0;
    virtual WakeUp schedule(const QDateTime& date, std::function<void()> action) = 0;
};

} // namespace tavik
