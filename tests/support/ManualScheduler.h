#pragma once

#include "app/core/Scheduler.h"

#include <QDateTime>
#include <QTimeZone>

#include <memory>

namespace tavik::test {

// A scheduler whose time moves only when a test advances it. advance() runs every task that
// falls due within the step, in due order (equal times in scheduling order), with now() at the
// task's due time, including tasks that the actions schedule within the step.
class ManualScheduler final : public Scheduler {
public:
    ManualScheduler();
    ~ManualScheduler() override;

    MonoTime now() const override { return now_; }
    TaskHandle after(Duration delay, std::function<void()> action) override;

    void advance(Duration step);
    void advanceSeconds(double seconds) { advance(secondsToDuration(seconds)); }
    // Runs what is due now (zero-delay tasks included).
    void runDue() { advance(Duration::zero()); }
    size_t pendingCount() const { return queue_->size(); }

private:
    std::shared_ptr<TaskQueue> queue_;
    MonoTime now_{std::chrono::hours(1)};
};

// A wall time that tests set and move; pair it with a ManualScheduler.
class ManualWallTime {
public:
    explicit ManualWallTime(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC)) : now_(std::move(start)) {}
    QDateTime now() const { return now_; }
    void set(const QDateTime& t) { now_ = t; }
    void addSecs(qint64 s) { now_ = now_.addSecs(s); }
    std::function<QDateTime()> reader() const
    {
        return [this] { return now_; };
    }

private:
    QDateTime now_;
};

} // namespace tavik::test
