/*
 * Tasks run inside advance(), on the caller's stack, and the destructor empties the queue.
 */
#include "ManualScheduler.h"

namespace tavik::test {

ManualScheduler::ManualScheduler() : queue_(std::make_shared<TaskQueue>()) {}

ManualScheduler::~ManualScheduler() { queue_->clear(); }

TaskHandle ManualScheduler::after(Duration delay, std::function<void()> action)
{
    return queue_->add(now_ + std::max(delay, Duration::zero()), std::move(action));
}

void ManualScheduler::advance(Duration step)
{
    const MonoTime target = now_ + std::max(step, Duration::zero());
    // The queue is asked again after each action: in a step of 10, a task due at 4 that adds one
    // with delay 3 sees it run at 7.
    while (!queue_->empty() && queue_->nextDue() <= target) {
        now_ = std::max(now_, queue_->nextDue());
        if (auto action = queue_->takeDue(now_))
            action();
    }
    now_ = target;
}

} // namespace tavik::test
