#include "KeyboardFocus.h"

#include "XcbSupport.h"

#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>

namespace tavik {

namespace {

class XcbKeyboardFocus final : public KeyboardFocus {
public:
    explicit XcbKeyboardFocus(xcb_connection_t* c) : c_(c) {}

    bool take(QWindow& window, quint32 eventTime) override
    {
        const xcb_window_t w = x11::nativeWindow(window);
        if (!w || !window.isVisible())
            return false;
        const xcb_window_t current = focus();
        // Where the keyboard goes back to: the window the user works in, not another panel or a
        // popup (override-redirect windows) that had it a moment ago.
        if (current != w && !isOverrideRedirect(current))
            previous_ = current;
        // The time of the triggering event: a focus change older than the last one is ignored by
        // the server, so a stale time would make this silently fail.
        const xcb_timestamp_t time = eventTime ? eventTime : XCB_CURRENT_TIME;
        xcb_generic_error_t* error = xcb_request_check(c_, xcb_set_input_focus_checked(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, time));
        const bool ok = !error;
        free(error);
        return ok;
    }

    void giveBack(QWindow& window) override
    {
        const xcb_window_t w = x11::nativeWindow(window);
        if (!w || focus() != w)
            return;
        const xcb_window_t to = previous_ && previous_ != w ? previous_ : xcb_window_t(XCB_INPUT_FOCUS_POINTER_ROOT);
        previous_ = XCB_NONE;
        xcb_generic_error_t* error = xcb_request_check(c_, xcb_set_input_focus_checked(c_, XCB_INPUT_FOCUS_POINTER_ROOT, to, XCB_CURRENT_TIME));
        if (error) {
            // That window is gone (or unmapped): let the keyboard follow the pointer.
            free(error);
            xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
        }
        xcb_flush(c_);
    }

private:
    bool isOverrideRedirect(xcb_window_t window) const
    {
        if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT)
            return false;
        auto* a = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
        const bool yes = a && a->override_redirect;
        free(a);
        return yes;
    }

    xcb_window_t focus() const
    {
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const xcb_window_t f = r ? r->focus : XCB_NONE;
        free(r);
        return f;
    }

    xcb_connection_t* c_;
    xcb_window_t previous_ = XCB_NONE;
};

// Platforms that activate windows themselves: lift the no-focus flag for the request only.
class ActivationKeyboardFocus final : public KeyboardFocus {
public:
    bool take(QWindow& window, quint32) override
    {
        if (!window.isVisible())
            return false;
        const bool noFocus = window.flags().testFlag(Qt::WindowDoesNotAcceptFocus);
        window.setFlag(Qt::WindowDoesNotAcceptFocus, false);
        window.requestActivate();
        window.setFlag(Qt::WindowDoesNotAcceptFocus, noFocus);
        return true;
    }

    void giveBack(QWindow& window) override
    {
        if (QGuiApplication::focusWindow() == &window && window.isVisible()) {
            window.hide();
            window.show();
        }
    }
};

} // namespace

std::unique_ptr<KeyboardFocus> makeKeyboardFocus()
{
    if (xcb_connection_t* c = x11::qtConnection())
        return std::make_unique<XcbKeyboardFocus>(c);
    return std::make_unique<ActivationKeyboardFocus>();
}

} // namespace tavik
