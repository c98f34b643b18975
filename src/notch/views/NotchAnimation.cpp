/*
 * Moves a number to a target over time, by an exact spring solution or a timed ease curve.
 * animateTo records target and animation, or jumps there at once when the timing is unusable; each
 * advance then updates value and velocity until finish lands exactly on the target. Both survive a
 * change of target, so an interrupted spring carries its motion on.
 */
#include "NotchAnimation.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavik {

namespace {

// A frame at 60 Hz: how far a value may still drift in one and count as arrived.
constexpr double kFrame = 1.0 / 60;

bool isUsable(const NotchSpring& s)
{
    return std::isfinite(s.response) && s.response > 0;
}

} // namespace

AnimatedValue::AnimatedValue(double value, double tolerance) : value_(value), target_(value), tolerance_(tolerance) {}

void AnimatedValue::animateTo(double target, const NotchAnimation& animation)
{
    // Repeating the current target changes nothing, even in mid-flight: the running animation goes
    // on and the one passed in is ignored.
    if (target == target_)
        return;
    target_ = target;
    animation_ = animation;
    switch (animation.kind) {
    case NotchAnimation::Kind::Spring:
        if (isUsable(animation.spring)) {
            moving_ = true;
            return;
        }
        break;
    case NotchAnimation::Kind::EaseInOut:
        if (std::isfinite(animation.duration) && animation.duration > 0) {
            // The ease starts from wherever the value is now, so an interruption causes no jump in
            // position.
            from_ = value_;
            elapsed_ = 0;
            moving_ = true;
            return;
        }
        break;
    case NotchAnimation::Kind::None:
        break;
    }
    finish();
}

void AnimatedValue::finish()
{
    value_ = target_;
    velocity_ = 0;
    moving_ = false;
}

void AnimatedValue::advance(double seconds)
{
    if (!moving_ || !std::isfinite(seconds) || seconds <= 0)
        return;
    if (animation_.kind == NotchAnimation::Kind::EaseInOut) {
        elapsed_ += seconds;
        const double p = elapsed_ / animation_.duration;
        if (p >= 1) {
            finish();
            return;
        }
        const double h = 1e-4;
        value_ = from_ + (target_ - from_) * easeInOut(p);
        // The curve's forward difference over the duration gives units per second, so a spring
        // that takes over mid-ease starts at the current speed.
        velocity_ = (target_ - from_) * (easeInOut(std::min(1.0, p + h)) - easeInOut(p)) / (h * animation_.duration);
        return;
    }
    const Motion m = spring(animation_.spring, {value_ - target_, velocity_}, seconds);
    value_ = target_ + m.displacement;
    velocity_ = m.velocity;
    // Both tests are needed: a spring crossing its target has almost no displacement but still
    // moves fast. With a tolerance of 0.5, the speed must be below 30 per second.
    if (std::abs(m.displacement) < tolerance_ && std::abs(m.velocity) * kFrame < tolerance_)
        finish();
}

AnimatedValue::Motion AnimatedValue::spring(const NotchSpring& s, Motion from, double t)
{
    // A unit mass on a spring of period `response`, damped at the given fraction of critical:
    // x'' + 2ζω x' + ω² x = 0, solved exactly from (x0, v0), so the frame rate does not matter.
    const double w = 2 * std::numbers::pi / s.response;
    // Undamped springs would never come to rest.
    const double z = std::isfinite(s.dampingFraction) ? std::max(s.dampingFraction, 0.01) : 1.0;
    const double x0 = from.displacement;
    const double v0 = from.velocity;
    // Close to 1 the other two forms divide by a value near zero, so the critical solution takes
    // over.
    if (std::abs(z - 1) < 1e-6) {
        const double e = std::exp(-w * t);
        const double b = v0 + w * x0;
        return {e * (x0 + b * t), e * (v0 - w * b * t)};
    }
    if (z < 1) {
        const double a = z * w;
        const double wd = w * std::sqrt(1 - z * z);
        const double e = std::exp(-a * t);
        const double c = std::cos(wd * t);
        const double sn = std::sin(wd * t);
        return {e * (x0 * c + (v0 + a * x0) / wd * sn), e * (v0 * c - (a * v0 + w * w * x0) / wd * sn)};
    }
    const double root = std::sqrt(z * z - 1);
    const double r1 = -w * (z - root);
    const double r2 = -w * (z + root);
    // The weights of the fast and slow decays follow from c1 + c2 = x0 and c1 r1 + c2 r2 = v0.
    const double c2 = (v0 - r1 * x0) / (r2 - r1);
    const double c1 = x0 - c2;
    const double e1 = std::exp(r1 * t);
    const double e2 = std::exp(r2 * t);
    return {c1 * e1 + c2 * e2, c1 * r1 * e1 + c2 * r2 * e2};
}

double AnimatedValue::easeInOut(double progress)
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        // The control points mirror each other, so progress 0.5 gives 0.5, with a slow start and
        // end.
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(std::clamp(progress, 0.0, 1.0));
}

} // namespace tavik
