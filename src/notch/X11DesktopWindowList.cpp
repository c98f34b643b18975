/*
 * Lists the windows on the current desktop from the topmost down, each as a layer and a rectangle
 * in Qt's coordinates, and calls onTrigger when that picture may have changed. Both use a separate
 * X connection opened by start(), so windows() has no answer before it. Notifications come from
 * the root window's properties and from the active window alone, so the watch moves each time
 * another window becomes active. displays() relies on the screen list and needs no connection.
 */
#include "X11DesktopWindowList.h"

#include "platform/ScreenList.h"
#include "platform/XcbSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cstdlib>

namespace tavik {

namespace {

// Qt keeps each screen's top-left corner in native pixels and divides only its size by the
// device pixel ratio.
QPointF fromNative(QPointF p)
{
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        const double dpr = s->devicePixelRatio();
        // A screen of 1280 by 720 at (1920, 0) with ratio 2 covers 2560 by 1440 native pixels from
        // that corner. The native point (2020, 100) lies 100 in and 100 down, which becomes (1970,
        // 50).
        const QRectF native(g.topLeft(), QSizeF(g.size()) * dpr);
        if (native.contains(p)) // edges included
            return QPointF(g.topLeft()) + (p - QPointF(g.topLeft())) / dpr;
    }
    // A point on no screen, such as the corner of a window hanging off the desktop, is passed
    // through unscaled.
    return p;
}

// Owns a reply that xcb allocated with malloc; a null reply is fine. Copying one would free the
// reply twice, so it stays a local holder.
template <class Reply>
struct Freed {
    Reply* r;
    ~Freed() { free(r); }
    Reply* operator->() const { return r; }
    explicit operator bool() const { return r != nullptr; }
};

// Gives an empty list for a failed request, an absent property or one not made of 32-bit items.
// The length is in bytes, so 12 bytes are three values. The values are copied and outlive the
// reply.
QList<uint32_t> values32(xcb_get_property_reply_t* r)
{
    QList<uint32_t> out;
    if (!r || r->format != 32)
        return out;
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
    const int n = xcb_get_property_value_length(r) / 4;
    for (int i = 0; i < n; ++i)
        out << v[i];
    return out;
}

} // namespace

X11DesktopWindowList::X11DesktopWindowList(const ScreenList& screens) : screens_(screens) {}

X11DesktopWindowList::~X11DesktopWindowList() = default;

xcb_atom_t X11DesktopWindowList::atom(const char* name) const
{
    return connection_->atom(name);
}

void X11DesktopWindowList::start()
{
    // Later calls do nothing, even if the connection turned out invalid, since the object is kept.
    if (connection_)
        return;
    connection_ = std::make_unique<x11::EventConnection>([this](const xcb_generic_event_t& e) { handle(e); });
    if (!connection_->isValid())
        return;
    currentDesktopAtom_ = atom("_NET_CURRENT_DESKTOP");
    activeWindowAtom_ = atom("_NET_ACTIVE_WINDOW");
    stackingAtom_ = atom("_NET_CLIENT_LIST_STACKING");
    stateAtom_ = atom("_NET_WM_STATE");
    xcb_connection_t* c = connection_->get();
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Asked for before the active window is read, so that a change right after the reading still
    // brings an event.
    xcb_change_window_attributes(c, connection_->root(), XCB_CW_EVENT_MASK, &mask);
    followActiveWindow();
    xcb_flush(c);
    // Waiting for the reply above can move events into xcb's own queue, where the socket no longer
    // announces them.
    connection_->drain();
}

void X11DesktopWindowList::followActiveWindow()
{
    xcb_connection_t* c = connection_->get();
    Freed<xcb_get_property_reply_t> r{
        xcb_get_property_reply(c, xcb_get_property(c, 0, connection_->root(), activeWindowAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr)};
    const QList<uint32_t> v = values32(r.r);
    // 0 stands for no active window; a missing property counts as that too.
    const xcb_window_t active = v.isEmpty() ? 0 : v.first();
    if (active == activeWindow_)
        return;
    // The masks are this connection's own: leaving a window drops only what we asked of it.
    const uint32_t none = 0;
    if (activeWindow_)
        xcb_change_window_attributes(c, activeWindow_, XCB_CW_EVENT_MASK, &none);
    activeWindow_ = active;
    if (activeWindow_) {
        // Property changes reveal a new window state; structure events report moves, resizes and
        // destruction.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, activeWindow_, XCB_CW_EVENT_MASK, &mask);
    }
    xcb_flush(c);
}

void X11DesktopWindowList::handle(const xcb_generic_event_t& event)
{
    // The top bit marks events sent by another client. Window managers send such ConfigureNotify
    // events, so the bit is masked off to treat them like the server's own.
    switch (event.response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (e.window == connection_->root()) {
            // The watch moves to the new window before the trigger, so whoever reacts to it finds
            // the right window followed.
            if (e.atom == activeWindowAtom_)
                followActiveWindow();
            if (e.atom == activeWindowAtom_ || e.atom == currentDesktopAtom_ || e.atom == stackingAtom_)
                onTrigger();
        } else if (e.window == activeWindow_ && e.atom == stateAtom_) {
            onTrigger();
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (e.window == activeWindow_)
            onTrigger();
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        // Forgetting the id keeps followActiveWindow() from changing the mask of a dead window,
        // and lets a new window that reuses the id be watched afresh.
        if (e.window == activeWindow_)
            activeWindow_ = 0;
        break;
    }
    default:
        // Errors for windows that went away in between are expected and harmless.
        break;
    }
}

std::optional<QList<WindowRecord>> X11DesktopWindowList::windows() const
{
    // An empty optional means the windows are unknown; an empty list means there are none to
    // report.
    if (!connection_ || !connection_->isValid())
        return std::nullopt;
    xcb_connection_t* c = connection_->get();
    const xcb_window_t root = connection_->root();
    const auto stackCookie = xcb_get_property(c, 0, root, stackingAtom_, XCB_ATOM_WINDOW, 0, 4096);
    const auto desktopCookie = xcb_get_property(c, 0, root, currentDesktopAtom_, XCB_ATOM_CARDINAL, 0, 1);
    Freed<xcb_get_property_reply_t> stack{xcb_get_property_reply(c, stackCookie, nullptr)};
    Freed<xcb_get_property_reply_t> desktop{xcb_get_property_reply(c, desktopCookie, nullptr)};
    // Without a window manager that publishes the stacking list, the property has no type and the
    // answer is unknown.
    if (!stack || stack->type != XCB_ATOM_WINDOW)
        return std::nullopt;
    const QList<uint32_t> ids = values32(stack.r);
    const QList<uint32_t> current = values32(desktop.r);

    QSet<xcb_window_t> own;
    // winId() would create a native window for one that has none yet, hence the handle check.
    for (const QWindow* w : QGuiApplication::allWindows())
        if (w->handle())
            own.insert(xcb_window_t(w->winId()));

    const xcb_atom_t typeAtom = atom("_NET_WM_WINDOW_TYPE"), desktopAtom = atom("_NET_WM_DESKTOP");
    const xcb_atom_t hidden = atom("_NET_WM_STATE_HIDDEN"), dock = atom("_NET_WM_WINDOW_TYPE_DOCK"),
                     desk = atom("_NET_WM_WINDOW_TYPE_DESKTOP"), normal = atom("_NET_WM_WINDOW_TYPE_NORMAL"),
                     dialog = atom("_NET_WM_WINDOW_TYPE_DIALOG");
    const QSet<xcb_atom_t> floating{atom("_NET_WM_WINDOW_TYPE_UTILITY"), atom("_NET_WM_WINDOW_TYPE_TOOLBAR"),
        atom("_NET_WM_WINDOW_TYPE_MENU"), atom("_NET_WM_WINDOW_TYPE_SPLASH"), atom("_NET_WM_WINDOW_TYPE_NOTIFICATION"),
        atom("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"), atom("_NET_WM_WINDOW_TYPE_POPUP_MENU"), atom("_NET_WM_WINDOW_TYPE_TOOLTIP"),
        atom("_NET_WM_WINDOW_TYPE_COMBO"), atom("_NET_WM_WINDOW_TYPE_DND")};

    struct Pending {
        xcb_window_t id;
        xcb_get_property_cookie_t type, state, desktop;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
    };
    // All requests first, then the replies: one round trip for the whole list.
    QList<Pending> pending;
    // The stacking list runs from bottom to top, so it is walked backwards to put the topmost
    // window first.
    for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
        if (own.contains(*it))
            continue;
        const xcb_window_t w = *it;
        // A window's own geometry is relative to its parent, often a frame added by the window
        // manager, so its origin is translated to the root separately.
        pending << Pending{w, xcb_get_property(c, 0, w, typeAtom, XCB_ATOM_ATOM, 0, 32),
            xcb_get_property(c, 0, w, stateAtom_, XCB_ATOM_ATOM, 0, 64), xcb_get_property(c, 0, w, desktopAtom, XCB_ATOM_CARDINAL, 0, 1),
            xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, root, 0, 0)};
    }

    QList<WindowRecord> records;
    for (const Pending& p : std::as_const(pending)) {
        // All five replies are collected before any test, so that a skipped window leaves none
        // waiting in the connection.
        Freed<xcb_get_property_reply_t> type{xcb_get_property_reply(c, p.type, nullptr)};
        Freed<xcb_get_property_reply_t> state{xcb_get_property_reply(c, p.state, nullptr)};
        Freed<xcb_get_property_reply_t> onDesktop{xcb_get_property_reply(c, p.desktop, nullptr)};
        Freed<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, p.geometry, nullptr)};
        Freed<xcb_translate_coordinates_reply_t> origin{xcb_translate_coordinates_reply(c, p.origin, nullptr)};
        if (!geometry || !origin)
            continue; // gone in between
        if (values32(state.r).contains(hidden))
            continue;
        const QList<uint32_t> d = values32(onDesktop.r);
        // 0xFFFFFFFF marks a window shown on every desktop. If the window or the root doesn't
        // state a desktop, the window is kept.
        if (!d.isEmpty() && !current.isEmpty() && d.first() != 0xFFFFFFFF && d.first() != current.first())
            continue;
        // The first type this scan knows, in the window's order of preference; none is normal.
        int layer = kNormalWindowLayer;
        bool skip = false;
        for (const uint32_t t : values32(type.r)) {
            if (t == normal || t == dialog) {
                layer = kNormalWindowLayer;
            } else if (t == dock) {
                layer = kMenuBarLayer;
            } else if (t == desk) {
                skip = true;
            } else if (floating.contains(t)) {
                layer = kFloatingWindowLayer;
            } else {
                // An unknown type passes the decision to the next one: an unknown type followed by
                // dock gives kMenuBarLayer. A known type reaches the break, so later ones are
                // ignored.
                continue;
            }
            break;
        }
        if (skip)
            continue;
        // Each corner is converted by the screen it lies on, so a window across two screens with
        // different ratios gets both edges right.
        const QPointF topLeft = fromNative(QPointF(origin->dst_x, origin->dst_y));
        const QPointF bottomRight = fromNative(QPointF(origin->dst_x + geometry->width, origin->dst_y + geometry->height));
        records << WindowRecord{layer, QRectF(topLeft, bottomRight)};
    }
    return records;
}

QList<DisplayRecord> X11DesktopWindowList::displays() const
{
    QList<DisplayRecord> out;
    // Screens without a display id are left out.
    for (const ScreenInfo& s : screens_.screens())
        if (s.displayID)
            out << DisplayRecord{*s.displayID, s.frame, s.safeAreaTop};
    return out;
}

} // namespace tavik
