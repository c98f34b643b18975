#pragma once

#include <QPoint>

#include <optional>

class QWheelEvent;

namespace tavik {

// Turns scroll events over the notch into at most one action each: a volume step, or one track
// skip per swipe. Momentum is ignored.
struct NotchGestures {
    enum class Axis { Undecided, Vertical, Horizontal, Done };
    enum class Phase { None = 0, MayBegin = 1, Began = 2, Changed = 3, Ended = 4, Cancelled = 5 };

    struct Sample {
        bool isPrecise = false;
        Phase phase = Phase::None;
        bool isMomentum = false;
        bool isInverted = false;
        double deltaX = 0;
        double deltaY = 0;
    };

    struct Action {
        enum class Kind { Volume, Skip };
        Kind kind = Kind::Volume;
        float step = 0;        // volume: positive raises it
        bool previous = false; // skip: true when the fingers travelled right (or not at all)

        static Action volume(float s) { return {Kind::Volume, s, false}; }
        static Action skip(bool previousTrack) { return {Kind::Skip, 0, previousTrack}; }
        bool operator==(const Action&) const = default;
    };

    bool volumeEnabled = true;
    bool skipEnabled = true;
    Axis axis = Axis::Undecided;
    double right = 0;
    double up = 0;

    std::optional<Action> handle(const Sample& sample);

private:
    std::optional<Action> track(double h, double v);
    std::optional<Action> trackHorizontal();
    void reset();
};

// Reads Qt wheel events into samples. Qt on X11 gives no scroll phases, no momentum and no
// natural-scrolling flag (the input driver has already applied it), so a gesture is a run of
// events without a gap of 150 ms or more.
class WheelSampler {
public:
    struct Input {
        bool touchpad = false;
        QPoint angleDelta;   // eighths of a degree; 120 per wheel notch
        QPoint pixelDelta;
        quint64 timestamp = 0; // milliseconds
    };

    NotchGestures::Sample sample(const Input& input);
    NotchGestures::Sample sample(const QWheelEvent& event);

    static constexpr quint64 kGestureGapMs = 150;

private:
    std::optional<quint64> last_;
};

} // namespace tavik
