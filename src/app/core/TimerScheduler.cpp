/*
 * Drives a TaskQueue with a single one-shot timer. Adding or cancelling a task re-arms the timer
 * for the earliest one; on timeout, runDue() runs what is due and arms it again. While a pass
 * runs, changes leave the timer alone, because the pass ends by arming it.
 */
#include "TimerScheduler.h"

#include <algorithm>

namespace tavik {

TimerScheduler::TimerScheduler(NotificationCenter* wakeCenter, QObject* parent)
    : QObject(parent), queue_(std::make_shared<TaskQueue>())
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TimerScheduler::runDue);
    queue_->onChange = [this] {
        if (!running_)
            arm();
    };
    if (wakeCenter)
        observers_.observe(kWorkspaceDidWakeNotification, *wakeCenter, [self = QPointer(this)] {
            if (self)
                self->recheck();
        });
}

TimerScheduler::~TimerScheduler()
{
    observers_.removeAll();
    // Clearing destroys the actions, and what they captured may cancel other tasks; without the
    // callback that can't start the timer again.
    queue_->onChange = nullptr;
    queue_->clear();
}

TaskHandle TimerScheduler::after(Duration delay, std::function<void()> action)
{
    return queue_->add(now() + std::max(delay, Duration::zero()), std::move(action));
}

void TimerScheduler::recheck()
{
    if (!running_)
        runDue();
}

void TimerScheduler::arm()
{
    if (queue_->empty()) {
        timer_.stop();
        return;
    }
    const Duration left = queue_->nextDue() - now();
    // Rounds up, so 1.2 ms becomes 2 ms and the timer doesn't end before the task is due.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(left, Duration::zero()));
    // 24 days are 2,073,600,000 ms, which fits an int. A 30-day wait finds nothing due after 24
    // days and is armed for the other 6.
    ms = std::min(ms, kMaxStep);
    timer_.start(int(ms.count()));
}

void TimerScheduler::runDue()
{
    running_ = true;
    // Tasks scheduled by the actions of this pass wait for the next one, so a task that
    // reschedules itself with no delay cannot starve the event loop.
    const uint64_t limit = queue_->nextSequence();
    // An action may destroy the scheduler, after which no member can be touched.
    const QPointer<TimerScheduler> self(this);
    while (auto action = queue_->takeDue(now(), limit)) {
        action();
        if (!self)
            return;
    }
    running_ = false;
    arm();
}

} // namespace tavik
