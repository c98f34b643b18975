#pragma once

#include "app/core/Scheduler.h"

#include <QString>

namespace tavik {

// When a running timer redraws: on every whole second after its start during the first
// minute, then on every whole minute after its start. The sequence never ends.
struct ElapsedTimeSchedule {
    MonoTime start{};

    // The first redraw after `previous` (the timeline's own first date is its start date).
    MonoTime next(MonoTime previous) const;

    // The short elapsed-time text: "42s", "10m", "1h 2m"; under a second (also negative) "0s".
    static QString text(double seconds);
};

} // namespace tavik
