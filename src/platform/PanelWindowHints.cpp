/*
 * Marks windows as desktop panels and keeps chosen ones on top of the stack. Properties and raise
 * requests go out on Qt's connection, c_, while a second connection, events_, watches the children
 * of the root window. Each map or restack notice passes through handle, which decides whether the
 * window may cover a panel and, if so, raises the visible windows in kept_. Off X11 the factory
 * returns an implementation that does nothing.
 */
#include "PanelWindowHints.h"

#include "XcbSupport.h"

#include <QList>
#include <QPointer>
#include <QWindow>

#include <cstdlib>

namespace tavik {

namespace {

class XcbPanelWindowHints final : public PanelWindowHints {
public:
    explicit XcbPanelWindowHints(xcb_connection_t* c)
        : c_(c), events_([this](const xcb_generic_event_t& e) { handle(e); })
    {
        if (events_.isValid()) {
            // Our own connection: its event mask on the root leaves Qt's selection alone.
            const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
            // Substructure notices report when the root's direct children are mapped, moved or
            // restacked, which is what handle reads.
            xcb_change_window_attributes(events_.get(), events_.root(), XCB_CW_EVENT_MASK, &mask);
            xcb_flush(events_.get());
        }
    }

    void prepare(QWindow& window) override
    {
        const xcb_window_t w = x11::nativeWindow(window);
        if (!w)
            return;
        const xcb_atom_t type = x11::atom(c_, "_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, x11::atom(c_, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
        // The whole property is replaced, so a state set earlier is lost. A window manager reads
        // it when the window is mapped and expects later changes as messages, hence the call
        // before the first show.
        const xcb_atom_t state[] = {x11::atom(c_, "_NET_WM_STATE_ABOVE"), x11::atom(c_, "_NET_WM_STATE_STICKY"),
            x11::atom(c_, "_NET_WM_STATE_SKIP_TASKBAR"), x11::atom(c_, "_NET_WM_STATE_SKIP_PAGER")};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, x11::atom(c_, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 4, state);
        // The EWMH value for a window shown on all desktops.
        const uint32_t allDesktops = 0xFFFFFFFF;
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, x11::atom(c_, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
        xcb_flush(c_);
    }

    void keepAbove(QWindow& window) override
    {
        // Repeated calls do not add the window twice, but each one raises it again.
        if (!kept_.contains(&window))
            kept_.append(&window);
        raise(window);
    }

    void forget(QWindow& window) override { kept_.removeAll(&window); }

private:
    void raise(const QWindow& window)
    {
        // A hidden or not yet created window is passed over but stays in kept_, so a later notice
        // can raise it once it is shown.
        const xcb_window_t w = x11::nativeWindow(window);
        if (!w || !window.isVisible())
            return;
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_flush(c_);
    }

    bool isKept(xcb_window_t w) const
    {
        for (const QPointer<QWindow>& k : kept_)
            if (k && x11::nativeWindow(*k) == w)
                return true;
        return false;
    }

    void handle(const xcb_generic_event_t& e)
    {
        // Stays false for other events, so they cause no restacking.
        bool cover = false;
        switch (e.response_type & ~0x80) {
        case XCB_MAP_NOTIFY: {
            const auto& m = reinterpret_cast<const xcb_map_notify_event_t&>(e);
            // A window mapped on top of the stack; a frame a window manager maps counts too. Menus
            // and tooltips (override-redirect), the notch's own among them, may cover the panel.
            cover = m.event == events_.root() && !m.override_redirect;
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto& c = reinterpret_cast<const xcb_configure_notify_event_t&>(e);
            // Restacked directly above one of ours.
            cover = c.event == events_.root() && !c.override_redirect && c.above_sibling != XCB_NONE && isKept(c.above_sibling);
            break;
        }
        default:
            break;
        }
        if (!cover)
            return;
        // A QPointer turns null when its window is destroyed; such entries must go before the loop
        // dereferences them.
        kept_.removeAll(nullptr);
        // Raised in the order they were added, so the window added last ends up highest.
        for (const QPointer<QWindow>& k : kept_)
            raise(*k);
    }

    xcb_connection_t* c_;
    x11::EventConnection events_;
    // Not owned. The QPointers let a window be destroyed without a call to forget first.
    QList<QPointer<QWindow>> kept_;
};

class NoPanelWindowHints final : public PanelWindowHints {
public:
    void prepare(QWindow&) override {}
    void keepAbove(QWindow&) override {}
    void forget(QWindow&) override {}
};

} // namespace

std::unique_ptr<PanelWindowHints> makePanelWindowHints()
{
    if (xcb_connection_t* c = x11::qtConnection())
        return std::make_unique<XcbPanelWindowHints>(c);
    return std::make_unique<NoPanelWindowHints>();
}

} // namespace tavik
