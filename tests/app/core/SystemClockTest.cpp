/*
 * Checks wake-ups set for a wall-clock date. The fixture moves two times by hand, the wall time
 * and the scheduler's continuous time, and can move one without the other to imitate sleep or a
 * changed clock. A wake-up runs either when its scheduler task fires and the date is reached, or
 * at once when a wake or clock-change notice finds it overdue.
 */
#include "app/core/SystemClock.h"

#include "ManualScheduler.h"

#include <gtest/gtest.h>

using namespace tavik;
using namespace std::chrono_literals;

namespace {

struct ClockFixture : ::testing::Test {
    test::ManualScheduler scheduler;
    test::ManualWallTime wall;
    NotificationCenter clockChange;
    NotificationCenter wakeCenter;
    // Declared after the scheduler, wall time and both centers because it is built from them; it
    // is therefore also destroyed before them.
    std::unique_ptr<SystemClock> clock = std::make_unique<SystemClock>(wall.reader(), scheduler, clockChange, wakeCenter);
    std::vector<QString> ran;

    WakeUp at(qint64 secondsFromNow, const QString& name)
    {
        return clock->schedule(wall.now().addSecs(secondsFromNow), [this, name] { ran.push_back(name); });
    }
    // Time passes on both clocks.
    void pass(qint64 seconds)
    {
        // The wall time must move first: a task that fires while the wall time is still short of
        // its date re-arms instead of running.
        wall.addSecs(seconds);
        scheduler.advance(std::chrono::seconds(seconds));
    }
    // The machine sleeps: the wall time moves, the continuous clock too, but no timer fires
    // until the wake notice or the sleep's end.
    void sleepAndWake(qint64 seconds)
    {
        wall.addSecs(seconds);
        wakeCenter.post(kWorkspaceDidWakeNotification);
    }
};

} // namespace

TEST_F(ClockFixture, PastDateRunsOnALaterTurnExactlyOnce)
{
    // Even a date already past isn't run inside schedule(); it waits for the scheduler's next
    // turn.
    at(-10, QStringLiteral("past"));
    EXPECT_TRUE(ran.empty());
    scheduler.runDue();
    EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("past")});
    scheduler.advance(1h);
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_EQ(clock->pendingCount(), 0u);
}

TEST_F(ClockFixture, RunsWhenTheDateIsReached)
{
    at(60, QStringLiteral("a"));
    pass(59);
    EXPECT_TRUE(ran.empty());
    pass(1);
    EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("a")});
}

TEST_F(ClockFixture, CancelBeforeAndAfter)
{
    WakeUp w = at(5, QStringLiteral("cancelled"));
    WakeUp copy = w;
    copy.cancel();
    w.cancel();
    WakeUp done = at(1, QStringLiteral("done"));
    wall.addSecs(10);
    scheduler.advance(10s);
    done.cancel();
    done.cancel();
    EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("done")});
}

TEST_F(ClockFixture, OverdueAfterSleepRunOnceInDateOrder)
{
    at(300, QStringLiteral("third"));
    at(100, QStringLiteral("first"));
    at(200, QStringLiteral("second"));
    at(10000, QStringLiteral("later"));
    // At 400 s the dates 100, 200 and 300 are overdue and run by date, not in the order they were
    // scheduled. The scheduler hasn't moved, so the notice alone must run them.
    sleepAndWake(400);
    EXPECT_EQ(ran, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    // Their own sleeping tasks run nothing afterwards.
    pass(400);
    EXPECT_EQ(ran.size(), 3u);
    EXPECT_EQ(clock->pendingCount(), 1u);
    // The survivor was re-armed for the time really left: 9600 s after the wake.
    pass(9199);
    EXPECT_EQ(ran.size(), 3u);
    // 400 + 9199 + 1 makes up the 9600 s. With its first delay of 10000 s kept, the wake-up would
    // come 400 s late.
    pass(1);
    EXPECT_EQ(ran.back(), QStringLiteral("later"));
}

TEST_F(ClockFixture, ClockSetForwardRunsAllDueAtOnceEarliestFirst)
{
    at(3600, QStringLiteral("b"));
    at(1800, QStringLiteral("a"));
    // Only the wall time jumps, past both dates, so the runs come from the notice and not from a
    // scheduler task.
    wall.addSecs(7200);
    clockChange.post(kSystemClockDidChangeNotification);
    EXPECT_EQ(ran, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(ClockFixture, ClockSetBackRearmsForTheLongerWait)
{
    at(60, QStringLiteral("a"));
    wall.addSecs(-3600);
    clockChange.post(kSystemClockDidChangeNotification);
    // The date is now 60 + 3600 = 3660 s away, so 3659 s must not be enough.
    pass(3659);
    EXPECT_TRUE(ran.empty());
    pass(1);
    EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("a")});
}

TEST_F(ClockFixture, ATaskThatWakesEarlyRearmsInsteadOfRunning)
{
    at(60, QStringLiteral("a"));
    wall.addSecs(-30); // set back without a notice
    // The scheduler task fires after 60 s, but the wall time is then only 30 s past the start. The
    // wake-up stays pending and is armed for the remaining 30 s, passed below as 29 + 1.
    pass(60);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(clock->pendingCount(), 1u);
    pass(29);
    EXPECT_TRUE(ran.empty());
    pass(1);
    EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("a")});
}

TEST_F(ClockFixture, AnActionCancelsALaterOverdueOneAndSchedulesNewOnes)
{
    WakeUp victim;
    clock->schedule(wall.now().addSecs(10), [&] {
        ran.push_back(QStringLiteral("first"));
        // Both wake-ups are overdue in the same pass, so the pass must notice a cancel made by an
        // earlier action. The new one has a past date but still waits for the scheduler's turn.
        victim.cancel();
        clock->schedule(wall.now().addSecs(-1), [&] { ran.push_back(QStringLiteral("new")); });
    });
    victim = at(20, QStringLiteral("victim"));
    sleepAndWake(100);
    EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("first")});
    scheduler.runDue();
    EXPECT_EQ(ran, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("new")}));
}

TEST_F(ClockFixture, AReleasedClockRunsNothing)
{
    WakeUp w = at(10, QStringLiteral("a"));
    at(-1, QStringLiteral("b"));
    // Destroying the clock must silence its scheduler tasks and its notice observers, and leave w
    // as a handle that can still be cancelled.
    clock.reset();
    wall.addSecs(20);
    scheduler.advance(20s);
    wakeCenter.post(kWorkspaceDidWakeNotification);
    w.cancel();
    EXPECT_TRUE(ran.empty());
}
