/*
 * Tells whether a compositing manager runs and signals when that changes. On X11 the answer comes
 * from the owner of a selection: the constructor subscribes to ownership notices, then asks for
 * the present owner, and handle() keeps running_ up to date from there. Without an X connection of
 * Qt's, the factory returns an implementation that answers yes and has nothing to follow.
 */
#include "CompositingManager.h"

#include "XcbSupport.h"
#include "app/core/Log.h"

#include <xcb/xfixes.h>

#include <cstdlib>

namespace tavik {

namespace {

class AlwaysComposited final : public CompositingManager {
public:
    using CompositingManager::CompositingManager;
    bool isRunning() const override { return true; }
};

// The owner of _NET_WM_CM_S<n> is the compositing manager of screen n (EWMH); XFixes tells us
// whenever that selection changes hands or its owner goes away.
class X11CompositingManager final : public CompositingManager {
public:
    explicit X11CompositingManager(QObject* parent)
        : CompositingManager(parent), events_([this](const xcb_generic_event_t& e) { handle(e); })
    {
        xcb_connection_t* c = events_.get();
        // Without a connection running_ stays false and no change is ever signalled.
        if (!events_.isValid()) {
            SharedLoggers::notch().error("Cannot connect to the X server to follow the compositing manager");
            return;
        }
        // For the first screen this names _NET_WM_CM_S0.
        selection_ = x11::atom(c, QByteArrayLiteral("_NET_WM_CM_S").append(QByteArray::number(screenNumber(c, events_.root()))).constData());

        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (xfixes && xfixes->present) {
            // The version must be asked before any other XFixes request.
            free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr));
            // Extension events are numbered from a base the server assigns, so the code to compare
            // with is known only at run time.
            selectionNotify_ = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
            xcb_xfixes_select_selection_input(c, events_.root(), selection_,
                XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        } else {
            SharedLoggers::notch().notice("The X server has no XFixes extension; a compositing manager that starts or stops later goes unnoticed");
        }
        // Asked after selecting the notices, so that no change falls between the two.
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr);
        // A failed request yields a null reply and counts as no manager.
        running_ = owner && owner->owner != XCB_NONE;
        free(owner);
        // Notices may have been read into XCB's queue while the replies above were awaited, and
        // the socket would not announce those again.
        events_.drain();
    }

    bool isRunning() const override { return running_; }

private:
    // The connection's root is that of the display's default screen; its index names the selection.
    static int screenNumber(xcb_connection_t* c, xcb_window_t root)
    {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
            if (it.data->root == root)
                return i;
        }
        return 0;
    }

    void handle(const xcb_generic_event_t& e)
    {
        // The mask strips the bit that marks events sent by other clients. Without XFixes
        // selectionNotify_ is 0, and the first test keeps events of type 0 from matching it.
        if (!selectionNotify_ || (e.response_type & 0x7f) != selectionNotify_)
            return;
        const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(e);
        if (notify.selection != selection_)
            return;
        // The other two subtypes report that the owner's window or client has gone, which means no
        // manager. When one manager replaces another directly, the result stays true and no signal
        // is sent.
        const bool running = notify.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify.owner != XCB_NONE;
        if (running == running_)
            return;
        running_ = running;
        SharedLoggers::notch().info(running ? "A compositing manager runs" : "No compositing manager runs");
        Q_EMIT runningChanged(running);
    }

    x11::EventConnection events_;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    uint8_t selectionNotify_ = 0;
    bool running_ = false;
};

} // namespace

std::unique_ptr<CompositingManager> makeCompositingManager(QObject* parent)
{
    if (!x11::qtConnection())
        return std::make_unique<AlwaysComposited>(parent);
    return std::make_unique<X11CompositingManager>(parent);
}

} // namespace tavik
