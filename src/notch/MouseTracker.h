#pragma once

#include "notch/AbstractMouseTracker.h"
#include "notch/RawPointerEvents.h"

#include <xcb/xcb.h>

#include <memory>

namespace tavik {

class PointerQuery;
namespace x11 {
class EventConnection;
}

// Pointer moves and button presses anywhere on the desktop, this app's windows included, from
// XInput 2 raw events on the root window: each raw event is one report, with the position asked
// of the server at that moment (raw events carry device deltas, not positions). Pointer warps
// make no raw events. The pointer query answers when the server's pointer is on another X screen.
class MouseTracker final : public AbstractMouseTracker {
public:
    explicit MouseTracker(const PointerQuery& pointer);
    ~MouseTracker() override;

    void start() override;

private:
    void handle(const xcb_generic_event_t& event);

    const PointerQuery& pointer_;
    std::unique_ptr<x11::EventConnection> connection_;
    RawPointerEvents raw_;
    uint8_t opcode_ = 0;
    bool started_ = false;
};

} // namespace tavik
