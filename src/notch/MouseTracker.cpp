/*
 * Listens for raw XInput events on a connection of its own and turns them into pointer reports.
 * start() opens the connection, checks the extension and selects the events; if a step fails, it
 * logs the reason and no events are reported. After that handle() filters each event, lets raw_
 * choose the report type, looks up the position and calls onMove.
 */
#include "MouseTracker.h"

#include "app/core/Log.h"
#include "platform/PointerQuery.h"
#include "platform/XcbSupport.h"

#include <xcb/xinput.h>

#include <cstdlib>

namespace tavik {

MouseTracker::MouseTracker(const PointerQuery& pointer) : pointer_(pointer) {}

// Defined here because the header only declares EventConnection, and unique_ptr needs the complete
// type to delete it.
MouseTracker::~MouseTracker() = default;

void MouseTracker::start()
{
    if (started_)
        return;
    // Set before the attempts below, so a failed start is not tried again.
    started_ = true;
    const auto unavailable = [](const char* why) {
        SharedLoggers::notch().notice(
            "Global pointer events are not available (%{public}s); the notch follows the pointer only over its own panel", why);
    };
    connection_ = std::make_unique<x11::EventConnection>([this](const xcb_generic_event_t& e) { handle(e); });
    if (!connection_->isValid()) {
        unavailable("no connection to the X server");
        return;
    }
    xcb_connection_t* c = connection_->get();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
    // The server answers with the version it will use for this client, so 2.2 is requested before
    // any events are selected.
    auto* version = ext && ext->present
        ? xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr)
        : nullptr;
    const bool ok = version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2));
    free(version);
    if (!ok) {
        unavailable("the X server has no XInput 2.2");
        return;
    }
    // The request reads the mask words directly behind the head, whose length field of 1 announces
    // a single word.
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
        XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
    xcb_generic_error_t* error = xcb_request_check(c, xcb_input_xi_select_events_checked(c, connection_->root(), 1, &selection.head));
    if (error) {
        free(error);
        unavailable("raw pointer events cannot be selected");
        return;
    }
    // handle() drops events whose extension differs from opcode_, so it has to be set before
    // events are drained.
    opcode_ = ext->major_opcode;
    connection_->drain();
}

void MouseTracker::handle(const xcb_generic_event_t& event)
{
    // The top bit only marks events sent by another client and is masked off before the type is
    // compared.
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC)
        return;
    const auto& ge = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (ge.extension != opcode_)
        return;
    RawPointerEvents::Raw kind;
    switch (ge.event_type) {
    case XCB_INPUT_RAW_MOTION:
        kind = RawPointerEvents::Raw::Motion;
        break;
    case XCB_INPUT_RAW_BUTTON_PRESS:
        kind = RawPointerEvents::Raw::ButtonPress;
        break;
    case XCB_INPUT_RAW_BUTTON_RELEASE:
        kind = RawPointerEvents::Raw::ButtonRelease;
        break;
    default:
        return;
    }
    const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
    // Events that yield no report end here, before the round trip to the server below.
    const std::optional<PointerEventType> type = raw_.feed(kind, raw.detail);
    if (!type)
        return;
    // Asked on this connection: a reply read here costs no hand-over to Qt's event thread.
    xcb_connection_t* c = connection_->get();
    xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_->root()), nullptr);
    std::optional<QPointF> at;
    if (r && r->same_screen)
        at = fromNativePosition(QPoint(r->root_x, r->root_y));
    free(r);
    // Reached when the query failed or the pointer is on another X screen. If this gives no
    // position either, nothing is reported.
    if (!at)
        at = pointer_.position();
    if (at)
        onMove(*at, *type);
}

} // namespace tavik
