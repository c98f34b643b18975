/*
 * Keeps delayed actions in a map ordered by due time and then by sequence number, and hands them
 * out one at a time to whoever drives the queue. Each map entry is shared with the handles of its
 * task, so cancelling through a handle also removes the task from the queue. Handles hold the
 * queue weakly and may outlive it.
 */
#include "Scheduler.h"

#include <cmath>
#include <ctime>
#include <utility>

namespace tavik {

Duration secondsToDuration(double seconds)
{
    // Written as a negated comparison so that NaN, which compares false with everything, lands
    // here too.
    if (!(seconds > 0))
        return Duration::zero();
    // About 292 years; anything longer is as good as never.
    constexpr double maxSeconds = 9.2e9;
    // 9.2e9 seconds are 9.2e18 nanoseconds, just under the 64-bit limit of about 9.22e18; the cast
    // is undefined beyond it.
    if (seconds >= maxSeconds)
        return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(maxSeconds));
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds));
}

double durationToSeconds(Duration d) { return std::chrono::duration<double>(d).count(); }

MonoTime bootTimeNow()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

void TaskHandle::cancel()
{
    if (!entry_ || !entry_->pending)
        return;
    entry_->pending = false;
    // Frees what the action captured now, even if copies of the handle keep the entry alive.
    entry_->action = nullptr;
    if (auto queue = entry_->queue.lock())
        queue->remove(entry_->key);
}

// A queue destroyed without clear() leaves the flag set, hence the check that it still exists.
bool TaskHandle::isPending() const { return entry_ && entry_->pending && !entry_->queue.expired(); }

TaskHandle TaskQueue::add(MonoTime due, std::function<void()> action)
{
    auto entry = std::make_shared<TaskHandle::Entry>();
    entry->queue = weak_from_this();
    // The sequence number makes keys unique, so tasks with the same due time don't replace each
    // other.
    entry->key = {due, nextSequence_++};
    entry->action = std::move(action);
    entries_.emplace(entry->key, entry);
    if (onChange)
        onChange();
    return TaskHandle(entry);
}

MonoTime TaskQueue::nextDue() const { return entries_.begin()->first.first; }

// Doesn't call onChange, so the caller must set its timer again afterwards. With a limit of 5, now
// at 12 and the keys (10, 6) and (12, 3), the first is passed over as too new and the second is
// taken.
std::function<void()> TaskQueue::takeDue(MonoTime now, uint64_t sequenceLimit)
{
    if (entries_.empty())
        return {};
    auto it = entries_.begin();
    if (it->first.first > now)
        return {};
    // Later tasks due now may have been scheduled before the limit; look past newer ones.
    while (it != entries_.end() && it->first.first <= now && it->first.second >= sequenceLimit)
        ++it;
    if (it == entries_.end() || it->first.first > now)
        return {};
    auto entry = it->second;
    entries_.erase(it);
    entry->pending = false;
    return std::exchange(entry->action, nullptr);
}

void TaskQueue::remove(const Key& key)
{
    // A key that is already gone changes nothing and reports nothing.
    if (entries_.erase(key) > 0 && onChange)
        onChange();
}

void TaskQueue::clear()
{
    for (auto& [key, entry] : entries_) {
        entry->pending = false;
        entry->action = nullptr;
    }
    entries_.clear();
}

} // namespace tavik
