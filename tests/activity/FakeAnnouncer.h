#pragma once

#include "activity/Announcer.h"
#include "app/core/Scheduler.h"

#include <QString>

#include <vector>

namespace tavik::test {

// Records every announcement with its priority and, given a clock, the time it was made.
class FakeAnnouncer final : public Announcer {
public:
    struct Announcement {
        QString text;
        int priority = 0;
        MonoTime at{};
    };

    explicit FakeAnnouncer(const Scheduler* clock = nullptr) : clock_(clock) {}

    void announce(const QString& text, int priority) override
    {
        announcements.push_back({text, priority, clock_ ? clock_->now() : MonoTime{}});
    }

    std::vector<Announcement> announcements;

private:
    const Scheduler* clock_;
};

// A scheduler that also keeps every action it was given, so a test can run one whose task was
// cancelled, as a wake-up that was already under way would run.
class LateWakeScheduler final : public Scheduler {
public:
    MonoTime now() const override { return MonoTime{}; }
    TaskHandle after(Duration, std::function<void()> action) override
    {
        actions.push_back(action);
        return queue_->add(MonoTime{}, std::move(action));
    }

    std::vector<std::function<void()>> actions;

private:
    std::shared_ptr<TaskQueue> queue_ = std::make_shared<TaskQueue>();
};

} // namespace tavik::test
