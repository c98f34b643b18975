/*
 * Turns a painter path into whole native pixels and sets such a region as the outline of an X11
 * window. nativePixelRegion paints the path into a coverage image and merges equal rows into
 * rectangles; XcbBoundingShape::set sends a region's rectangles to the X server.
 * makeWindowBoundingShape chooses that class when Qt runs on X11 with the SHAPE extension, and
 * otherwise RectangularWindows, whose set returns false so that a caller can tell that the
 * rectangle stays.
 */
#include "WindowBoundingShape.h"

#include "XcbSupport.h"
#include "app/core/Log.h"

#include <QImage>
#include <QPainter>
#include <QWindow>

#include <xcb/shape.h>

#include <vector>

namespace tavik {

QRegion nativePixelRegion(const QPainterPath& path, qreal devicePixelRatio, const QRect& nativeBounds)
{
    // Written as a negated comparison so that a NaN ratio is refused along with zero and negative
    // ones.
    if (path.isEmpty() || !(devicePixelRatio > 0))
        return {};
    const QRectF scaled(path.boundingRect().topLeft() * devicePixelRatio, path.boundingRect().size() * devicePixelRatio);
    // toAlignedRect rounds outwards so that no partly covered edge pixel is lost: x from 0.6 to
    // 15.3 becomes 0 to 16. The intersection also keeps the image no larger than the window.
    const QRect bounds = scaled.toAlignedRect().intersected(nativeBounds);
    if (bounds.isEmpty())
        return {};

    // Aliased filling keeps exactly the pixels whose centres lie inside.
    QImage coverage(bounds.size(), QImage::Format_Alpha8);
    // A new QImage has uninitialised pixels, and the painter touches just those inside the path.
    coverage.fill(0);
    {
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The call made last acts on the points first, so the path is scaled and then shifted in
        // native pixels. At ratio 2 with bounds starting at 20, a logical x of 15 becomes 30 and
        // lands in image column 10.
        painter.translate(-bounds.topLeft());
        painter.scale(devicePixelRatio, devicePixelRatio);
        QPainterPath filled = path;
        filled.setFillRule(Qt::WindingFill);
        painter.fillPath(filled, Qt::black);
    }

    // Runs of covered pixels, row by row; a row with the runs of the one above only extends
    // their rectangles downwards, so a notch becomes a few dozen rectangles, not one per row.
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> previous, runs;
    std::vector<size_t> open; // indices in rects of the previous row's runs
    for (int y = 0; y < coverage.height(); ++y) {
        const uchar* line = coverage.constScanLine(y);
        runs.clear();
        for (int x = 0; x < coverage.width();) {
            if (line[x] < 128) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < coverage.width() && line[x] >= 128)
                ++x;
            // The end is exclusive: pixels 4 to 9 give the pair (4, 10) and a width of 6.
            runs.emplace_back(start, x);
        }
        // If rows 0 to 2 cover 4 to 9 and row 3 covers 5 to 8, the result is one rectangle of
        // height 3 and one of height 1. Leading empty rows equal the empty start value and add
        // nothing.
        if (runs == previous) {
            for (size_t i : open)
                rects[i].setBottom(rects[i].bottom() + 1);
            continue;
        }
        open.clear();
        for (const auto& [x0, x1] : runs) {
            open.push_back(rects.size());
            rects.emplace_back(bounds.x() + x0, bounds.y() + y, x1 - x0, 1);
        }
        previous = runs;
    }
    QRegion region;
    // setRects takes the list as it is and relies on its order: top to bottom, then left to right,
    // without overlap and with one height for all rectangles of the same top. Extending the runs
    // of a row together keeps that last rule.
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

namespace {

class XcbBoundingShape final : public WindowBoundingShape {
public:
    explicit XcbBoundingShape(xcb_connection_t* c) : c_(c) {}

    bool set(QWindow& window, const QRegion& region) override
    {
        const xcb_window_t w = x11::nativeWindow(window);
        if (!w)
            return false;
        std::vector<xcb_rectangle_t> rects;
        rects.reserve(size_t(region.rectCount()));
        for (const QRect& r : region)
            rects.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
        xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, w, 0, 0,
            uint32_t(rects.size()), rects.data());
        xcb_flush(c_);
        return true;
    }

    void clear(QWindow& window) override
    {
        const xcb_window_t w = x11::nativeWindow(window);
        if (!w)
            return;
        // No pixmap removes the shape altogether. An empty region given to set would do the
        // opposite and leave nothing of the window.
        xcb_shape_mask(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, w, 0, 0, XCB_PIXMAP_NONE);
        xcb_flush(c_);
    }

private:
    xcb_connection_t* c_;
};

class RectangularWindows final : public WindowBoundingShape {
public:
    explicit RectangularWindows(const char* why) : why_(why) {}

    bool set(QWindow&, const QRegion&) override
    {
        if (!logged_)
            SharedLoggers::notch().notice("Window shapes are not available (%{public}s); the notch panel keeps its rectangle", why_);
        logged_ = true;
        return false;
    }
    void clear(QWindow&) override {}

private:
    const char* why_;
    bool logged_ = false;
};

} // namespace

std::unique_ptr<WindowBoundingShape> makeWindowBoundingShape()
{
    xcb_connection_t* c = x11::qtConnection();
    if (!c)
        return std::make_unique<RectangularWindows>("not an X11 session");
    // The reply belongs to xcb's cache for the connection and must not be freed.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present)
        return std::make_unique<RectangularWindows>("the X server has no SHAPE extension");
    return std::make_unique<XcbBoundingShape>(c);
}

} // namespace tavik
