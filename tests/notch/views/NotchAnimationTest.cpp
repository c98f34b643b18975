/*
 * Drives AnimatedValue by hand, through animateTo() and then advance() with a number of seconds,
 * so no clock or event loop is involved. The spring tests compare the value with the spring's own
 * progress() and settleTime(). The others check what happens when a target changes on the way, how
 * an ease divides its duration, and which animations jump straight to the target.
 */
#include "notch/views/NotchAnimation.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavik;

namespace {

// Runs at 60 frames a second until the value arrives (or ten seconds pass); the seconds it took
// and the furthest it went.
struct Travel {
    double seconds = 0;
    double peak = 0;
};
Travel runToRest(AnimatedValue& v)
{
    Travel run{0, v.value()};
    // The ten-second cap keeps a value that never settles from hanging the test; the isMoving() or
    // exact-value checks after the call then report it.
    while (v.isMoving() && run.seconds < 10) {
        v.advance(1.0 / 60);
        run.seconds += 1.0 / 60;
        run.peak = std::max(run.peak, v.value());
    }
    return run;
}

} // namespace

TEST(AnimatedValue, SpringsFollowTheContinuousSpringWhateverTheFrameRate)
{
    // The four styles are joined by a spring with damping fraction 1.6. Above 1 a spring is
    // overdamped and follows a different formula from one that swings past its target, so both
    // kinds are covered.
    for (const NotchSpring& spring : {NotchSprings::openOrPeek(), NotchSprings::close(), NotchSprings::hover(), NotchSprings::dragNearby(),
             NotchSpring{0.5, 1.6}}) {
        for (double t : {0.03, 0.1, 0.25, 0.6}) {
            AnimatedValue once(0, 1e-12);
            once.animateTo(1, NotchAnimation::along(spring));
            once.advance(t);
            // The style's own step response from rest, computed independently.
            EXPECT_NEAR(once.value(), spring.progress(t), 1e-9) << spring.response << "/" << spring.dampingFraction << " at " << t;

            AnimatedValue stepped(0, 1e-12);
            stepped.animateTo(1, NotchAnimation::along(spring));
            // For t = 0.6 this makes twelve steps of 0.05 s. A solver that integrated step by step
            // would gather an error far above 1e-9, so advance() has to work from the exact
            // solution.
            for (int i = 0; i < 12; ++i)
                stepped.advance(t / 12);
            EXPECT_NEAR(stepped.value(), once.value(), 1e-9) << "frames add up exactly";
        }
    }
}

TEST(AnimatedValue, SpringsArriveAndStop)
{
    struct Case {
        NotchSpring spring;
        bool overshoots;
    };
    for (const Case& c : {Case{NotchSprings::openOrPeek(), true}, Case{NotchSprings::dragNearby(), true}, Case{NotchSprings::hover(), false}}) {
        AnimatedValue v(200, 0.05);
        v.animateTo(500, NotchAnimation::along(c.spring));
        EXPECT_TRUE(v.isMoving());
        const Travel run = runToRest(v);
        EXPECT_FALSE(v.isMoving());
        EXPECT_EQ(v.value(), 500) << "lands exactly";
        EXPECT_EQ(v.velocity(), 0);
        // Compares two booleans, so a spring that should not overshoot fails if it does, and the
        // other way round. The margin of 0.5 on a step of 300 keeps rounding from counting as
        // overshoot.
        EXPECT_EQ(run.peak > 500.5, c.overshoots) << c.spring.dampingFraction << " peaked at " << run.peak;
        // Still until the last visible drift has gone: within a little of when the spring settles
        // to 0.01 % of the step.
        EXPECT_LT(run.seconds, c.spring.settleTime(1e-4) + 0.05) << c.spring.dampingFraction;
        // The lower bound catches a spring cut short: 1 % of the step from 200 to 500 is still 3
        // away, and stopping there would show as a jump.
        EXPECT_GT(run.seconds, c.spring.settleTime(0.01)) << c.spring.dampingFraction;
    }
}

TEST(AnimatedValue, ANewTargetDuringASpringKeepsItsVelocity)
{
    AnimatedValue v(200);
    v.animateTo(500, NotchAnimation::along(NotchSprings::openOrPeek()));
    v.advance(0.08);
    const double value = v.value();
    const double velocity = v.velocity();
    ASSERT_GT(velocity, 1000) << "on its way up";

    v.animateTo(200, NotchAnimation::along(NotchSprings::close()));
    // Checked before any advance(), because animateTo() itself must change neither value nor
    // velocity.
    EXPECT_EQ(v.value(), value);
    EXPECT_EQ(v.velocity(), velocity);
    v.advance(1.0 / 60);
    EXPECT_GT(v.value(), value) << "it carries on upwards before it turns";
    runToRest(v);
    EXPECT_EQ(v.value(), 200);

    // The same target again leaves the motion alone.
    v.animateTo(500, NotchAnimation::along(NotchSprings::hover()));
    v.advance(0.05);
    const double before = v.value();
    // With a new target none() would jump there at once. Here 500 is already the target, so the
    // running spring must win over the animation passed in.
    v.animateTo(500, NotchAnimation::none());
    EXPECT_EQ(v.value(), before);
    EXPECT_TRUE(v.isMoving());
}

TEST(AnimatedValue, EaseInOutRunsItsDurationSymmetrically)
{
    EXPECT_EQ(AnimatedValue::easeInOut(0), 0);
    EXPECT_EQ(AnimatedValue::easeInOut(1), 1);
    EXPECT_NEAR(AnimatedValue::easeInOut(0.5), 0.5, 1e-6);
    EXPECT_NEAR(AnimatedValue::easeInOut(0.25) + AnimatedValue::easeInOut(0.75), 1, 1e-6);
    EXPECT_LT(AnimatedValue::easeInOut(0.1), 0.1) << "slow at the start";

    AnimatedValue v(200);
    v.animateTo(500, NotchAnimation::easeInOut(0.2));
    v.advance(0.1);
    // Half of 0.2 s is half the way by symmetry: 200 + 300 x 0.5 = 350.
    EXPECT_NEAR(v.value(), 350, 1e-3);
    EXPECT_GT(v.velocity(), 0);
    // Turned round half-way, the ease starts again from where the value shows.
    v.animateTo(200, NotchAnimation::easeInOut(0.2));
    EXPECT_NEAR(v.value(), 350, 1e-3);
    v.advance(0.1);
    // The second ease covers only 150 but still takes its full 0.2 s, so half-way through it shows
    // 350 - 75 = 275.
    EXPECT_NEAR(v.value(), 275, 1e-3);
    v.advance(0.1);
    EXPECT_EQ(v.value(), 200);
    EXPECT_FALSE(v.isMoving());
}

TEST(AnimatedValue, NoAnimationOrAnUnusableOneJumps)
{
    for (const NotchAnimation& a : {NotchAnimation::none(), NotchAnimation::easeInOut(0), NotchAnimation::easeInOut(std::nan("")),
             NotchAnimation::along(NotchSpring{0, 1}), NotchAnimation::along(NotchSpring{-1, 1})}) {
        AnimatedValue v(10);
        v.animateTo(20, a);
        EXPECT_EQ(v.value(), 20);
        EXPECT_FALSE(v.isMoving());
    }
    // Time that does not pass moves nothing.
    AnimatedValue v(10);
    v.animateTo(20, NotchAnimation::along(NotchSprings::hover()));
    // NaN compares false with everything, so a guard that only tests for t <= 0 would let it
    // through and spoil the value for good.
    for (double t : {0.0, -1.0, std::nan("")})
        v.advance(t);
    EXPECT_EQ(v.value(), 10);
    EXPECT_TRUE(v.isMoving());
}
