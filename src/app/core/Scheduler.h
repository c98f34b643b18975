#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace tavik {

// Durations and instants of the continuous clock (CLOCK_BOOTTIME: it keeps counting while the
// machine sleeps). Instants count from an arbitrary epoch.
using Duration = std::chrono::nanoseconds;
using MonoTime = std::chrono::nanoseconds;

// A duration from seconds read from settings, files or sockets: NaN and negative values are no
// wait, values too large for the clock are the longest wait.
Duration secondsToDuration(double seconds);
double durationToSeconds(Duration d);

class TaskQueue;

// The handle of a scheduled task. Copies cancel the same task; dropping a handle cancels
// nothing. cancel() is idempotent and harmless after the task ran or its scheduler is gone.
class TaskHandle {
public:
    TaskHandle() = default;
    void cancel();
    // Scheduled, and neither run nor cancelled.
    bool isPending() const;

private:
    friend class TaskQueue;
    struct Entry;
    explicit TaskHandle(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
    std::shared_ptr<Entry> entry_;
};

// A task owned by an object: cancelled when replaced or destroyed, so it can never run after
// its owner is gone.
class ScopedTask {
public:
    ScopedTask() = default;
    ScopedTask(TaskHandle h) : handle_(std::move(h)) {}
    ~ScopedTask() { handle_.cancel(); }
    ScopedTask(const ScopedTask&) = delete;
    ScopedTask& operator=(const ScopedTask&) = delete;
    ScopedTask& operator=(TaskHandle h)
    {
        handle_.cancel();
        handle_ = std::move(h);
        return *this;
    }
    void cancel() { handle_.cancel(); }
    bool isPending() const { return handle_.isPending(); }

private:
    TaskHandle handle_;
};

// Runs main-thread callbacks after delays on the continuous clock. A callback never runs inside
// after(), even for a zero delay.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual MonoTime now() const = 0;
    virtual TaskHandle after(Duration delay, std::function<void()> action) = 0;
    TaskHandle afterSeconds(double seconds, std::function<void()> action)
    {
        return after(secondsToDuration(seconds), std::move(action));
    }
};

// The ordered tasks of a scheduler: earliest due first, equal due times in scheduling order.
class TaskQueue : public std::enable_shared_from_this<TaskQueue> {
public:
    TaskHandle add(MonoTime due, std::function<void()> action);
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    // The due time of the first task; only when not empty.
    MonoTime nextDue() const;
    uint64_t nextSequence() const { return nextSequence_; }
    // Removes and returns the first task's action when it is due at `now` and was scheduled
    // before `sequenceLimit`; an empty function otherwise.
    std::function<void()> takeDue(MonoTime now, uint64_t sequenceLimit = UINT64_MAX);
    void clear();
    // Called when the set of tasks changed (added, cancelled).
    std::function<void()> onChange;

private:
    friend class TaskHandle;
    using Key = std::pair<MonoTime, uint64_t>;
    void remove(const Key& key);
    std::map<Key, std::shared_ptr<TaskHandle::Entry>> entries_;
    uint64_t nextSequence_ = 0;
};

struct TaskHandle::Entry {
    std::weak_ptr<TaskQueue> queue;
    TaskQueue::Key key;
    std::function<void()> action;
    bool pending = true;
};

// CLOCK_BOOTTIME now.
MonoTime bootTimeNow();

} // namespace tavik
