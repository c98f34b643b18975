#pragma once

#include "NotificationObservers.h"
#include "Scheduler.h"

#include <QObject>
#include <QTimer>

namespace tavik {

// The app's scheduler: one precise timer armed for the earliest task. Qt's timers stop while
// the machine sleeps but the continuous clock does not, so due tasks are looked at again after
// a wake; delays longer than a timer holds are armed in steps.
class TimerScheduler final : public QObject, public Scheduler {
    Q_OBJECT

public:
    // Wake notices come from `wakeCenter` (kWorkspaceDidWakeNotification).
    explicit TimerScheduler(NotificationCenter* wakeCenter = &NotificationCenter::workspaceCenter(), QObject* parent = nullptr);
    ~TimerScheduler() override;

    MonoTime now() const override { return bootTimeNow(); }
    TaskHandle after(Duration delay, std::function<void()> action) override;

    size_t pendingCount() const { return queue_->size(); }
    // Looks at due tasks now and re-arms the timer; run after a wake.
    void recheck();

    // The longest interval handed to one timer.
    static constexpr std::chrono::milliseconds kMaxStep{std::chrono::hours(24 * 24)};

private:
    void arm();
    void runDue();

    std::shared_ptr<TaskQueue> queue_;
    QTimer timer_;
    NotificationObservers observers_;
    bool running_ = false;
};

} // namespace tavik
