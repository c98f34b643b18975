#pragma once

#include "notch/AbstractMouseTracker.h"

#include <cstdint>
#include <optional>

namespace tavik {

// Names desktop-wide raw pointer input as the notch's pointer events. Raw events carry no
// button state, so the buttons held are followed from the presses and releases themselves.
class RawPointerEvents {
public:
    enum class Raw { Motion, ButtonPress, ButtonRelease };

    // None for input the notch does not follow: presses and releases of buttons other than the
    // left one, and the wheel.
    std::optional<PointerEventType> feed(Raw kind, uint32_t button);

private:
    uint32_t held_ = 0;
};

} // namespace tavik
