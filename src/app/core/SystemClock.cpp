/*
 * Turns wall-clock dates into delays on the scheduler and checks the date again whenever a delay
 * ends. Each wake-up lives in a map under its id: arm() gives it a task, fire() runs and removes
 * it, and cancel() removes it unrun. Callbacks hold the clock weakly, because a task or notice may
 * arrive after it is gone.
 */
#include "SystemClock.h"

#include <QPointer>

#include <algorithm>
#include <vector>

namespace tavik {

SystemClock::SystemClock(ReadNow readNow, Scheduler& scheduler, NotificationCenter& clockChangeCenter,
    NotificationCenter& wakeCenter, QObject* parent)
    : QObject(parent), readNow_(std::move(readNow)), scheduler_(scheduler)
{
    const auto rearm = [self = QPointer(this)] {
        if (self)
            self->rearmAll();
    };
    observers_.observe(kWorkspaceDidWakeNotification, wakeCenter, rearm);
    observers_.observe(kSystemClockDidChangeNotification, clockChangeCenter, rearm);
}

SystemClock::~SystemClock()
{
    // The clock's centres outlive it in the app, but not always in tests.
    observers_.removeAll();
    for (auto& [id, p] : pending_)
        p.task.cancel();
}

SystemClock::ReadNow SystemClock::systemNow()
{
    return [] { return QDateTime::currentDateTimeUtc(); };
}

WakeUp SystemClock::schedule(const QDateTime& date, std::function<void()> action)
{
    // Ids are never reused, so a late cancel can't hit another wake-up.
    const qint64 id = nextID_++;
    pending_.emplace(id, Pending{date, std::move(action), {}});
    arm(id);
    return WakeUp([self = QPointer(this), id] {
        if (self)
            self->cancel(id);
    });
}

void SystemClock::arm(qint64 id)
{
    auto it = pending_.find(id);
    if (it == pending_.end())
        return;
    // Re-arming replaces the earlier task; otherwise both would fire.
    it->second.task.cancel();
    // At 10:00:00 a date of 10:00:05 gives 5000 ms. A past date gives a negative number, raised to
    // 0, and the action still runs later, not inside schedule().
    const qint64 ms = readNow_().msecsTo(it->second.date);
    const Duration delay = std::chrono::milliseconds(std::max<qint64>(ms, 0));
    it->second.task = scheduler_.after(delay, [self = QPointer(this), id] {
        if (self)
            self->fire(id);
    });
}

void SystemClock::fire(qint64 id)
{
    auto it = pending_.find(id);
    if (it == pending_.end())
        return;
    if (readNow_() < it->second.date) {
        // The wall clock moved back, or the sleep ended early.
        arm(id);
        return;
    }
    // rearmAll() can get here before the scheduled task has run.
    it->second.task.cancel();
    // The entry is gone before the action runs, so the action may cancel its own wake-up, schedule
    // others or destroy the clock.
    auto action = std::move(it->second.action);
    pending_.erase(it);
    if (action)
        action();
}

void SystemClock::cancel(qint64 id)
{
    auto it = pending_.find(id);
    if (it == pending_.end())
        return;
    it->second.task.cancel();
    pending_.erase(it);
}

void SystemClock::rearmAll()
{
    // Works on a copy, since the actions run below can change the map.
    std::vector<std::pair<qint64, QDateTime>> snapshot;
    snapshot.reserve(pending_.size());
    for (const auto& [id, p] : pending_)
        snapshot.emplace_back(id, p.date);
    // Entries come in id order, so the stable sort runs equal dates in the order they were
    // scheduled.
    std::stable_sort(snapshot.begin(), snapshot.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const QPointer<SystemClock> self(this);
    for (const auto& [id, date] : snapshot) {
        if (!self)
            return;
        // An earlier action in this pass may have cancelled this one.
        if (!pending_.contains(id))
            continue;
        if (readNow_() >= date)
            fire(id);
        else
            arm(id);
    }
}

} // namespace tavik
