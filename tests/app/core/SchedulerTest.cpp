/*
 * Checks how delayed tasks are kept, ordered and cancelled. Conversion from seconds to a duration
 * comes first, then the manual scheduler, whose time the tests move by hand, and last the
 * timer-backed one, which needs turns of the Qt event loop. Handles share the state of their task,
 * so a cancel through one copy shows in the others.
 */
#include "app/core/TimerScheduler.h"

#include "ManualScheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavik;
using namespace std::chrono_literals;

TEST(Durations, OutsideValuesAreGuarded)
{
    EXPECT_EQ(secondsToDuration(std::nan("")), Duration::zero());
    EXPECT_EQ(secondsToDuration(-1), Duration::zero());
    EXPECT_EQ(secondsToDuration(0.25), 250ms);
    // Infinity and 1e300 both land on one ceiling instead of overflowing, and that ceiling must
    // lie more than 200 years away.
    EXPECT_GT(secondsToDuration(std::numeric_limits<double>::infinity()), std::chrono::hours(24 * 365 * 200));
    EXPECT_EQ(secondsToDuration(1e300), secondsToDuration(std::numeric_limits<double>::infinity()));
}

TEST(ManualScheduler, RunsInDueOrderAndNeverInsideAfter)
{
    test::ManualScheduler s;
    std::vector<int> ran;
    s.after(2s, [&] { ran.push_back(2); });
    s.after(1s, [&] { ran.push_back(1); });
    // Same due time as the task before it: ties run in the order they were scheduled, so 1 comes
    // before 11.
    s.after(1s, [&] { ran.push_back(11); });
    s.after(0s, [&] { ran.push_back(0); });
    EXPECT_TRUE(ran.empty());
    s.runDue();
    EXPECT_EQ(ran, std::vector<int>{0});
    // Reaches 1.5 s, past both 1 s tasks but short of the 2 s one, which runs when the next step
    // reaches 2.5 s.
    s.advance(1500ms);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 11}));
    s.advance(1s);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 11, 2}));
}

TEST(ManualScheduler, TasksScheduledByTasksRunWithinTheStepAtTheirTime)
{
    test::ManualScheduler s;
    std::vector<std::pair<int, MonoTime>> ran;
    const MonoTime start = s.now();
    s.after(1s, [&] {
        ran.emplace_back(1, s.now());
        // Scheduled while the clock reads 1 s, so it is due at 2 s, still inside the 5 s step.
        // During a task now() must give the task's own due time; if it gave the end of the step,
        // this one would be due at 10 s.
        s.after(1s, [&] { ran.emplace_back(2, s.now()); });
    });
    s.advance(5s);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0].second - start, 1s);
    EXPECT_EQ(ran[1].second - start, 2s);
    EXPECT_EQ(s.now() - start, 5s);
}

TEST(ManualScheduler, CancelIsIdempotentAndScopedTasksDieWithTheirOwner)
{
    test::ManualScheduler s;
    int runs = 0;
    TaskHandle h = s.after(1s, [&] { ++runs; });
    TaskHandle copy = h;
    EXPECT_TRUE(h.isPending());
    copy.cancel();
    EXPECT_FALSE(h.isPending());
    h.cancel();
    {
        // The amounts tell the tasks apart: the scoped ones would add 1, 1 and 10, the plain one
        // 100, so a total of exactly 100 means that assignment and scope end cancelled all three.
        ScopedTask scoped = s.after(1s, [&] { ++runs; });
        ScopedTask replaced;
        replaced = s.after(1s, [&] { ++runs; });
        replaced = s.after(1s, [&] { runs += 10; });
    }
    TaskHandle ran = s.after(1s, [&] { runs += 100; });
    s.advance(2s);
    EXPECT_EQ(runs, 100);
    EXPECT_FALSE(ran.isPending());
    ran.cancel();
    EXPECT_EQ(s.pendingCount(), 0u);
}

TEST(ManualScheduler, HandlesOutliveTheirScheduler)
{
    TaskHandle h;
    {
        test::ManualScheduler s;
        // The handle is kept past the scheduler's end, so it must report not pending and accept a
        // cancel without reaching into the destroyed scheduler.
        h = s.after(1s, [] {});
    }
    EXPECT_FALSE(h.isPending());
    h.cancel();
}

TEST(TimerScheduler, RunsOnTheEventLoopInOrder)
{
    NotificationCenter wake;
    TimerScheduler s(&wake);
    std::vector<int> ran;
    s.after(5ms, [&] { ran.push_back(2); });
    s.after(0ms, [&] { ran.push_back(1); });
    TaskHandle cancelled = s.after(1ms, [&] { ran.push_back(99); });
    cancelled.cancel();
    EXPECT_TRUE(ran.empty());
    QElapsedTimer t;
    t.start();
    // The 5 s limit turns a task that never fires into a failed check instead of a hang.
    while (ran.size() < 2 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(s.pendingCount(), 0u);
}

TEST(TimerScheduler, ZeroDelayTasksScheduledByATaskWaitForTheNextPass)
{
    NotificationCenter wake;
    TimerScheduler s(&wake);
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        s.after(0ms, again);
    };
    s.after(0ms, again);
    QCoreApplication::processEvents();
    // The task reschedules itself with no delay, so a pass that also took newly added tasks would
    // never return.
    EXPECT_LE(runs, 2);
    QElapsedTimer t;
    t.start();
    while (runs < 3 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GE(runs, 3);
}

TEST(TimerScheduler, LongDelaysWaitAndAWakeLooksAgain)
{
    NotificationCenter wake;
    TimerScheduler s(&wake);
    bool ran = false;
    // 40 days are 3,456,000,000 ms, more than a 32-bit int can hold (about 24.8 days), so the
    // delay can't be handed to a QTimer as one interval.
    s.after(std::chrono::hours(24 * 40), [&] { ran = true; });
    bool soon = false;
    s.after(0ms, [&] { soon = true; });
    // Posting runs what is due before it returns: soon is already set though the event loop hasn't
    // turned.
    wake.post(kWorkspaceDidWakeNotification);
    EXPECT_TRUE(soon);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_EQ(s.pendingCount(), 1u);
}
