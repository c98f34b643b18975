/*
 * Limits pointer input of an X11 window to a region through the SHAPE extension's input kind,
 * which leaves the drawn outline alone. XcbInputRegion::apply scales the region to native pixels
 * and sends it in one request that replaces the earlier shape. makeWindowInputRegion falls back to
 * WholeWindowInput without X11 or the extension.
 */
#include "WindowInputRegion.h"

#include "XcbSupport.h"
#include "app/core/Log.h"

#include <QWindow>

#include <xcb/shape.h>

#include <cmath>
#include <vector>

namespace tavik {

namespace {

class XcbInputRegion final : public WindowInputRegion {
public:
    explicit XcbInputRegion(xcb_connection_t* c) : c_(c) {}

    void apply(QWindow& window, const QRegion& region) override
    {
        const xcb_window_t w = x11::nativeWindow(window);
        // The region is not remembered here, so the caller has to apply it again once the native
        // window exists.
        if (!w)
            return;
        // Native pixels: Qt's coordinates scaled by the window's device pixel ratio.
        const double dpr = window.devicePixelRatio();
        std::vector<xcb_rectangle_t> rects;
        for (const QRect& r : region) {
            // Rounds outwards: at ratio 1.5, x 1 and width 3 span 1.5 to 6 and become 1 to 6.
            // Neighbours may then overlap, which the unsorted ordering allows.
            const QRect n = QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr).toAlignedRect();
            rects.push_back({int16_t(n.x()), int16_t(n.y()), uint16_t(n.width()), uint16_t(n.height())});
        }
        // An empty region sends zero rectangles, and the window then takes no pointer input at
        // all.
        xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, w, 0, 0,
            uint32_t(rects.size()), rects.data());
        xcb_flush(c_);
    }

private:
    xcb_connection_t* c_;
};

class WholeWindowInput final : public WindowInputRegion {
public:
    explicit WholeWindowInput(const char* why) : why_(why) {}
    void apply(QWindow&, const QRegion&) override
    {
        if (!logged_)
            SharedLoggers::notch().notice("Input shapes are not available (%{public}s); the notch panel takes clicks over its whole window", why_);
        logged_ = true;
    }

private:
    const char* why_;
    bool logged_ = false;
};

} // namespace

std::unique_ptr<WindowInputRegion> makeWindowInputRegion()
{
    xcb_connection_t* c = x11::qtConnection();
    if (!c)
        return std::make_unique<WholeWindowInput>("not an X11 session");
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present)
        return std::make_unique<WholeWindowInput>("the X server has no SHAPE extension");
    return std::make_unique<XcbInputRegion>(c);
}

} // namespace tavik
