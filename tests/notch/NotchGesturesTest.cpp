/*
 * Checks the path from raw wheel events to notch actions in two stages: WheelSampler turns Qt's
 * deltas and timestamps into samples, and NotchGestures turns samples into volume steps or skips.
 * NotchGestures keeps its axis and travel between calls, so the order of samples within a test
 * matters, and a new object stands for a fresh start.
 */
#include "notch/NotchGestures.h"

#include <gtest/gtest.h>

using namespace tavik;
using Phase = NotchGestures::Phase;
using Action = NotchGestures::Action;

namespace {
NotchGestures::Sample wheel(double dy, double dx = 0, bool inverted = false)
{
    return {false, Phase::None, false, inverted, dx, dy};
}
NotchGestures::Sample pad(Phase p, double dx, double dy, bool momentum = false)
{
    return {true, p, momentum, false, dx, dy};
}
void expectVolume(const std::optional<Action>& a, float step)
{
    // A fatal assertion leaves only this helper: it keeps the empty optional from being read, and
    // the calling test goes on.
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->kind, Action::Kind::Volume);
    EXPECT_FLOAT_EQ(a->step, step);
}
} // namespace

TEST(NotchGestures, MouseWheel)
{
    NotchGestures g;
    // One line is a step of 0.0625 and a single event gives at most 0.125, so five lines count as
    // two. An inverted device has its sign turned back, and wheel input never locks an axis.
    expectVolume(g.handle(wheel(1)), 0.0625f);
    expectVolume(g.handle(wheel(5)), 0.125f);
    expectVolume(g.handle(wheel(-0.5)), -0.03125f);
    EXPECT_FALSE(g.handle(wheel(0, 3)));
    expectVolume(g.handle(wheel(-1, 0, true)), 0.0625f);
    g.volumeEnabled = false;
    EXPECT_FALSE(g.handle(wheel(1)));
    EXPECT_EQ(g.axis, NotchGestures::Axis::Undecided);
}

TEST(NotchGestures, TrackpadLocksVertical)
{
    NotchGestures g;
    EXPECT_FALSE(g.handle(pad(Phase::Began, 0, 3)));
    // The first 3 were too little to lock the axis but are not lost: the step is (3 + 4) / 500.
    // The next 100 would give 0.2 and is held at 0.1.
    expectVolume(g.handle(pad(Phase::Changed, 0, 4)), 7.0f / 500);
    expectVolume(g.handle(pad(Phase::Changed, 0, 100)), 0.1f);
    // Sideways travel no longer matters once the axis is vertical.
    EXPECT_FALSE(g.handle(pad(Phase::Changed, -200, 0)));
    EXPECT_EQ(g.axis, NotchGestures::Axis::Vertical);
}

TEST(NotchGestures, OneSkipPerSwipe)
{
    NotchGestures g;
    EXPECT_FALSE(g.handle(pad(Phase::Began, -20, 0)));
    EXPECT_EQ(g.axis, NotchGestures::Axis::Horizontal);
    // The first 20 lock the axis without skipping; with these 35 the travel reaches 55 and skips.
    // After that neither more travel, vertical movement nor momentum acts until a new gesture
    // begins.
    const auto skip = g.handle(pad(Phase::Changed, -35, 0));
    ASSERT_TRUE(skip);
    EXPECT_EQ(*skip, Action::skip(true));
    EXPECT_FALSE(g.handle(pad(Phase::Changed, -100, 0)));
    EXPECT_FALSE(g.handle(pad(Phase::Changed, 0, 100)));
    EXPECT_FALSE(g.handle(pad(Phase::Changed, 0, 0, true)));
    // The next gesture starts afresh: fingers to the left skip forward.
    EXPECT_EQ(g.handle(pad(Phase::Began, 60, 0)), Action::skip(false));
}

TEST(NotchGestures, LockRules)
{
    NotchGestures tie;
    // Equal travel both ways goes to the volume.
    expectVolume(tie.handle(pad(Phase::Began, -6, 6)), 6.0f / 500);
    EXPECT_EQ(tie.axis, NotchGestures::Axis::Vertical);

    NotchGestures noSkip;
    noSkip.skipEnabled = false;
    EXPECT_FALSE(noSkip.handle(pad(Phase::Began, -30, 0)));
    EXPECT_EQ(noSkip.axis, NotchGestures::Axis::Done);
    // A gesture locked to a disabled action is spent: turning vertical afterwards does not change
    // the volume, although that is enabled.
    EXPECT_FALSE(noSkip.handle(pad(Phase::Changed, 0, 50)));

    NotchGestures noVolume;
    noVolume.volumeEnabled = false;
    EXPECT_FALSE(noVolume.handle(pad(Phase::Began, 0, 30)));
    EXPECT_EQ(noVolume.axis, NotchGestures::Axis::Done);

    NotchGestures ended;
    ended.handle(pad(Phase::Began, -20, 0));
    EXPECT_FALSE(ended.handle(pad(Phase::Ended, 0, 0)));
    EXPECT_EQ(ended.axis, NotchGestures::Axis::Undecided);
    EXPECT_EQ(ended.right, 0);

    NotchGestures outside;
    // Precise samples without a phase act at once, 30 / 500 = 0.06, with the same limit of 0.1 and
    // without locking an axis.
    expectVolume(outside.handle(pad(Phase::None, 0, 30)), 30.0f / 500);
    expectVolume(outside.handle(pad(Phase::None, 0, -100)), -0.1f);
    EXPECT_EQ(outside.axis, NotchGestures::Axis::Undecided);
}

TEST(WheelSampler, ReadsQtWheelEvents)
{
    WheelSampler s;
    // A wheel notch is a line.
    auto a = s.sample({false, QPoint(0, 120), QPoint(), 1000});
    EXPECT_FALSE(a.isPrecise);
    EXPECT_EQ(a.deltaY, 1);
    EXPECT_FALSE(a.isInverted);
    EXPECT_FALSE(a.isMomentum);
    // Fractions of a notch are a precise device; the first event after a gap begins a gesture.
    auto b = s.sample({false, QPoint(0, 40), QPoint(), 1200});
    EXPECT_TRUE(b.isPrecise);
    EXPECT_EQ(b.phase, Phase::Began);
    // Qt's angle is in eighths of a degree, so 40 / 8 gives 5.
    EXPECT_EQ(b.deltaY, 5);
    // Pixel deltas win over the angle when both are there. Only 149 ms have passed, so the gesture
    // goes on.
    auto c = s.sample({true, QPoint(0, 120), QPoint(-7, 3), 1349});
    EXPECT_TRUE(c.isPrecise);
    EXPECT_EQ(c.phase, Phase::Changed);
    EXPECT_EQ(c.deltaX, -7);
    EXPECT_EQ(c.deltaY, 3);
    // 1499 - 1349 = 150 ms is already long enough to begin a new gesture.
    auto d = s.sample({true, QPoint(0, 8), QPoint(), 1499});
    EXPECT_EQ(d.phase, Phase::Began);
}

TEST(WheelSampler, ASwipeOfEventsSkipsOnce)
{
    WheelSampler s;
    NotchGestures g;
    int skips = 0;
    // Events 10 ms apart stay one gesture, so 200 of travel in all still skips once. The last
    // comes at 1190, and the event at 2000 begins another.
    for (int i = 0; i < 20; ++i)
        if (auto a = g.handle(s.sample({true, QPoint(), QPoint(-10, 0), quint64(1000 + i * 10)})); a && a->kind == Action::Kind::Skip)
            ++skips;
    EXPECT_EQ(skips, 1);
    // After a pause the next swipe skips again.
    if (auto a = g.handle(s.sample({true, QPoint(), QPoint(-60, 0), 2000})); a && a->kind == Action::Kind::Skip)
        ++skips;
    EXPECT_EQ(skips, 2);
}
