/*
 * Keeps a bit mask of the buttons held, built from presses and releases, and uses it to tell a
 * plain move from a drag.
 */
#include "RawPointerEvents.h"

namespace tavik {

namespace {
// X buttons 4 to 7 are the wheel's steps, never held.
bool isWheel(uint32_t button) { return button >= 4 && button <= 7; }
// Shifting by 32 or more is undefined, so such buttons give no bit and are never counted as held.
constexpr uint32_t bit(uint32_t button) { return button < 32 ? 1u << button : 0; }
} // namespace

std::optional<PointerEventType> RawPointerEvents::feed(Raw kind, uint32_t button)
{
    switch (kind) {
    case Raw::Motion:
        // The left button wins when several are held: with 1 and 3 down, motion is a left drag.
        if (held_ & bit(1))
            return PointerEventType::LeftMouseDragged;
        if (held_ & bit(3))
            return PointerEventType::RightMouseDragged;
        if (held_)
            return PointerEventType::OtherMouseDragged;
        return PointerEventType::MouseMoved;
    case Raw::ButtonPress:
        if (isWheel(button))
            return std::nullopt;
        held_ |= bit(button);
        if (button == 1)
            return PointerEventType::LeftMouseDown;
        return std::nullopt;
    case Raw::ButtonRelease:
        held_ &= ~bit(button);
        if (button == 1)
            return PointerEventType::LeftMouseUp;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tavik
