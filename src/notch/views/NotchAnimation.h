#pragma once

#include "notch/style/NotchSpring.h"

namespace tavik {

// How one change of the notch moves: along a spring, over an ease-in-out curve, or at once.
struct NotchAnimation {
    enum class Kind { None, Spring, EaseInOut };

    Kind kind = Kind::None;
    NotchSpring spring;
    double duration = 0; // seconds, of an ease-in-out

    static NotchAnimation none() { return {}; }
    static NotchAnimation along(NotchSpring spring) { return {Kind::Spring, spring, 0}; }
    static NotchAnimation easeInOut(double seconds) { return {Kind::EaseInOut, {}, seconds}; }

    bool operator==(const NotchAnimation&) const = default;
};

// One number on its way to a target, moved by the animation of the change that set the target.
// A spring carries the velocity the value already has into the new motion, so a change during a
// motion bends it instead of restarting it; an ease-in-out starts from where the value shows.
class AnimatedValue {
public:
    // The value counts as arrived once it is within the tolerance of its target and moves by
    // less than that in a frame.
    explicit AnimatedValue(double value = 0, double tolerance = 0.01);

    double value() const { return value_; }
    double target() const { return target_; }
    double velocity() const { return velocity_; }
    bool isMoving() const { return moving_; }

    // A target equal to the current one leaves the motion under way alone.
    void animateTo(double target, const NotchAnimation& animation);
    void advance(double seconds);
    // Straight to the target.
    void finish();

    // The displacement from the target and the velocity after the given seconds along a spring.
    struct Motion {
        double displacement;
        double velocity;
    };
    static Motion spring(const NotchSpring& spring, Motion from, double seconds);
    // The ease-in-out curve (the control points 0.42, 0 and 0.58, 1) at progress 0 to 1.
    static double easeInOut(double progress);

private:
    double value_;
    double target_;
    double velocity_ = 0;
    double tolerance_;
    bool moving_ = false;
    NotchAnimation animation_;
    double from_ = 0;    // where an ease started
    double elapsed_ = 0; // seconds into an ease
};

} // namespace tavik
