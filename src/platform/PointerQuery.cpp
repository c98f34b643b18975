/*
 * Answers where the pointer is and whether a mouse button is down. On X11 each call is a round
 * trip to the server, and root coordinates are turned into Qt's by fromNativePosition; elsewhere
 * Qt's own cursor and button state serve. Nothing is cached between calls.
 */
#include "PointerQuery.h"

#include "XcbSupport.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

namespace tavik {

// Qt keeps each screen's top-left corner in native pixels and divides only its size by the
// device pixel ratio.
QPointF fromNativePosition(QPoint p)
{
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        const double dpr = s->devicePixelRatio();
        // A screen at (1920, 0) of 1280 x 720 with ratio 2 covers 2560 x 1440 native pixels. The
        // native point (2920, 500) lies 1000 and 500 pixels into it, which gives (2420, 250).
        const QRectF native(g.topLeft(), QSizeF(g.size()) * dpr);
        if (native.contains(p))
            return QPointF(g.topLeft()) + QPointF(p - g.topLeft()) / dpr;
    }
    // A point on no screen comes back unchanged.
    return p;
}

namespace {

class XcbPointerQuery final : public PointerQuery {
public:
    explicit XcbPointerQuery(xcb_connection_t* c) : c_(c), root_(x11::defaultRoot(c)) {}

    std::optional<QPointF> position() const override
    {
        xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr);
        if (!r)
            return std::nullopt;
        std::optional<QPointF> p;
        // When the pointer is on another X screen, root_x and root_y refer to that screen's root,
        // so they are not used.
        if (r->same_screen)
            p = fromNativePosition(QPoint(r->root_x, r->root_y));
        free(r);
        // On another X screen: Qt knows which of its screens that is.
        return p ? p : std::optional<QPointF>(QCursor::pos());
    }

    bool buttonsHeld() const override
    {
        xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr);
        if (!r)
            return false;
        constexpr uint16_t buttons = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3
            | XCB_KEY_BUT_MASK_BUTTON_4 | XCB_KEY_BUT_MASK_BUTTON_5;
        // The mask also carries modifier keys, so a held Shift alone must not count.
        const bool held = (r->mask & buttons) != 0;
        free(r);
        return held;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_;
};

class CursorPointerQuery final : public PointerQuery {
public:
    std::optional<QPointF> position() const override
    {
        // Without a screen there is no desktop for a position to refer to.
        if (QGuiApplication::screens().isEmpty())
            return std::nullopt;
        return QPointF(QCursor::pos());
    }

    // Qt sees only its own windows' buttons.
    bool buttonsHeld() const override { return QGuiApplication::mouseButtons() != Qt::NoButton; }
};

} // namespace

std::unique_ptr<PointerQuery> makePointerQuery()
{
    if (xcb_connection_t* c = x11::qtConnection())
        return std::make_unique<XcbPointerQuery>(c);
    return std::make_unique<CursorPointerQuery>();
}

} // namespace tavik
