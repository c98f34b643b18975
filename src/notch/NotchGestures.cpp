/*
 * Scroll input becomes samples, and samples become actions. WheelSampler works out deltas and a
 * phase, handle() settles the signs, and then wheel samples give a volume step at once while
 * phased trackpad samples go on to track(). That locks a swipe to one axis and hands sideways
 * travel to trackHorizontal(). The axis and the two travel sums live on between calls, so the
 * samples of a gesture must reach the same object in order.
 */
#include "NotchGestures.h"

#include <QInputDevice>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tavik {

namespace {
// One wheel sample counts for at most two notches, so it moves the volume by no more than 2 *
// 0.0625 = 0.125.
constexpr double kWheelClamp = 2;
constexpr float kWheelScale = 0.0625f;
constexpr double kTrackpadDivisor = 500;
constexpr double kTrackpadStepClamp = 0.1;
constexpr double kAxisLockDistance = 6;
constexpr double kSkipDistance = 50;

float trackpadStep(double travel)
{
    // A travel of 20 gives a step of 0.04; from 50 on, either way, the step stays at 0.1.
    return float(std::clamp(travel / kTrackpadDivisor, -kTrackpadStepClamp, kTrackpadStepClamp));
}
} // namespace

void NotchGestures::reset()
{
    axis = Axis::Undecided;
    right = 0;
    up = 0;
}

std::optional<NotchGestures::Action> NotchGestures::handle(const Sample& s)
{
    if (s.isMomentum)
        return std::nullopt;
    // Follow the fingers (or the wheel) whatever the natural-scrolling setting.
    const double h = s.isInverted ? s.deltaX : -s.deltaX;
    const double v = s.isInverted ? -s.deltaY : s.deltaY;
    if (!s.isPrecise) {
        if (volumeEnabled && s.deltaY != 0)
            return Action::volume(float(std::clamp(v, -kWheelClamp, kWheelClamp)) * kWheelScale);
        return std::nullopt;
    }
    switch (s.phase) {
    case Phase::None:
        // Without a phase there is no gesture to add up, so each sample stands alone and the axis
        // state is left as it is.
        if (volumeEnabled && s.deltaY != 0)
            return Action::volume(trackpadStep(v));
        return std::nullopt;
    case Phase::Began:
        reset();
        return track(h, v);
    case Phase::Changed:
        return track(h, v);
    case Phase::MayBegin:
    case Phase::Ended:
    case Phase::Cancelled:
        reset();
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<NotchGestures::Action> NotchGestures::trackHorizontal()
{
    if (std::abs(right) >= kSkipDistance) {
        // Done holds until the next reset(), which keeps a long swipe from skipping again every 50
        // points.
        axis = Axis::Done;
        return Action::skip(right >= 0);
    }
    return std::nullopt;
}

std::optional<NotchGestures::Action> NotchGestures::track(double h, double v)
{
    switch (axis) {
    case Axis::Vertical:
        if (volumeEnabled && v != 0)
            return Action::volume(trackpadStep(v));
        return std::nullopt;
    case Axis::Horizontal:
        // Travel back counts against the sum: 40 right, then 10 left, leaves 30 and no skip yet.
        right += h;
        return trackHorizontal();
    case Axis::Done:
        return std::nullopt;
    case Axis::Undecided:
        right += h;
        up += v;
        if (std::max(std::abs(right), std::abs(up)) < kAxisLockDistance)
            return std::nullopt;
        // A tie goes to volume. With volume off the swipe is spent rather than tried as a skip, so
        // a mostly vertical swipe never changes the track.
        if (std::abs(right) <= std::abs(up)) {
            if (!volumeEnabled) {
                axis = Axis::Done;
                return std::nullopt;
            }
            axis = Axis::Vertical;
            if (up == 0)
                return std::nullopt;
            // The whole sum is paid out, so the travel made before the lock is not lost.
            return Action::volume(trackpadStep(up));
        }
        if (!skipEnabled) {
            axis = Axis::Done;
            return std::nullopt;
        }
        axis = Axis::Horizontal;
        // Checked at once, because a first sample of 60 already passes the skip distance.
        return trackHorizontal();
    }
    return std::nullopt;
}

NotchGestures::Sample WheelSampler::sample(const Input& in)
{
    NotchGestures::Sample s;
    // A wheel reports whole notches: an angle of 240 is two of them, while 40 marks a precise
    // device even when it is not listed as a touchpad.
    s.isPrecise = in.touchpad || in.angleDelta.x() % 120 != 0 || in.angleDelta.y() % 120 != 0;
    if (s.isPrecise) {
        // Travel in points: the pixel delta where the device gives one, else one point per
        // degree of the angle delta.
        const QPointF d = !in.pixelDelta.isNull() ? QPointF(in.pixelDelta) : QPointF(in.angleDelta) / 8.0;
        s.deltaX = d.x();
        s.deltaY = d.y();
        // The backwards check comes before the subtraction, which is unsigned and would wrap. A
        // gap of 149 ms continues the gesture, 150 begins a new one.
        const bool begins = !last_ || in.timestamp < *last_ || in.timestamp - *last_ >= kGestureGapMs;
        s.phase = begins ? NotchGestures::Phase::Began : NotchGestures::Phase::Changed;
    } else {
        s.deltaX = in.angleDelta.x() / 120.0;
        s.deltaY = in.angleDelta.y() / 120.0;
    }
    last_ = in.timestamp;
    return s;
}

NotchGestures::Sample WheelSampler::sample(const QWheelEvent& event)
{
    const QInputDevice* device = event.device();
    const bool touchpad = device && device->type() == QInputDevice::DeviceType::TouchPad;
    return sample(Input{touchpad, event.angleDelta(), event.pixelDelta(), event.timestamp()});
}

} // namespace tavik
