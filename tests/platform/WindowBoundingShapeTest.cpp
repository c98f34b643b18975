/*
 * Covers the two steps that shape a window: turning a path into a region of native pixels, and
 * giving that region to the X server. The first is plain geometry and is compared with worked
 * rectangles and with the path itself, pixel by pixel. The second needs the xcb platform and reads
 * the shape back from the server, so it does not rely on what set() reports.
 */
#include "platform/WindowBoundingShape.h"

#include <QGuiApplication>
#include <QRasterWindow>
#include <QTest>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace tavik;

namespace {

const QRect kBounds(0, 0, 1000, 1000);

QPainterPath rect(const QRectF& r)
{
    QPainterPath p;
    p.addRect(r);
    return p;
}

// A rounded outline with quadratic flares, like the notch's, plus a disc apart from it.
QPainterPath curvedOutline()
{
    QPainterPath p;
    p.moveTo(20, 10);
    p.quadTo(28, 10, 28, 18);
    p.lineTo(28, 70);
    // At a ratio of 1 the bottom edge, y = 85.5, runs exactly through the centres of pixel row 85.
    p.quadTo(28, 85.5, 43.5, 85.5);
    p.lineTo(256.5, 85.5);
    p.quadTo(272, 85.5, 272, 70);
    p.lineTo(272, 18);
    p.quadTo(272, 10, 280, 10);
    p.closeSubpath();
    // The disc spans y from 117.3 to 142.7, clear of the body's bottom at 85.5, so the region has
    // to hold two separate parts.
    p.addEllipse(QPointF(150, 130), 20.3, 12.7);
    return p;
}

// Gathers the server's rectangles into one region; a failed request gives an empty one. The
// rectangles lie inside the reply, so it is freed after the loop.
QRegion boundingShapeOf(const QWindow& window)
{
    xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    auto* reply = xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, xcb_window_t(window.winId()), XCB_SHAPE_SK_BOUNDING), nullptr);
    QRegion region;
    if (!reply)
        return region;
    const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
        region += QRect(r[i].x, r[i].y, r[i].width, r[i].height);
    free(reply);
    return region;
}

// An unshaped window still reports its full rectangle as its bounding shape, so this flag is
// needed to tell it from a window shaped to that same rectangle.
bool isShaped(const QWindow& window)
{
    xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    auto* reply = xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, xcb_window_t(window.winId())), nullptr);
    const bool shaped = reply && reply->bounding_shaped;
    free(reply);
    return shaped;
}

} // namespace

TEST(NativePixelRegion, RectanglesKeepThePixelsWhoseCentresTheyCover)
{
    struct Case {
        QRectF path;
        qreal dpr;
        QRect expected;
    };
    // At a ratio of 1.5, {10, 10, 20, 5} becomes x 15 to 45 and y 15 to 22.5. The centre of row 22
    // lies right on the bottom edge and counts, giving 30 x 8. In the first clipped case, x runs
    // from -5 to 15 and keeps 0 to 15.
    const Case cases[] = {
        {{10, 10, 20, 5}, 1, {10, 10, 20, 5}},
        // Centres at x.5: 10.5 ... 15.5 lie in [10.4, 15.6), 11.5 ... 13.5 in [10.6, 13.6).
        {{10.4, 10.6, 5.2, 3}, 1, {10, 11, 6, 3}},
        {{10, 10, 20, 5}, 2, {20, 20, 40, 10}},
        {{10, 10, 20, 5}, 1.5, {15, 15, 30, 8}},
        // Clipped to the window's pixels.
        {{-5, -5, 20, 10}, 1, {0, 0, 15, 5}},
        {{990, 995, 30, 30}, 1, {990, 995, 10, 5}},
    };
    for (const Case& c : cases) {
        const QRegion region = nativePixelRegion(rect(c.path), c.dpr, kBounds);
        EXPECT_EQ(region, QRegion(c.expected)) << c.expected.x() << "," << c.expected.y() << " at " << c.dpr;
        EXPECT_EQ(region.rectCount(), 1) << "one rectangle for a rectangle";
    }
    EXPECT_TRUE(nativePixelRegion(QPainterPath(), 1, kBounds).isEmpty());
    EXPECT_TRUE(nativePixelRegion(rect({2000, 2000, 10, 10}), 1, kBounds).isEmpty()) << "wholly outside";
    // A ratio of zero or NaN has no usable pixel grid and must give an empty region.
    EXPECT_TRUE(nativePixelRegion(rect({10, 10, 20, 5}), 0, kBounds).isEmpty());
    EXPECT_TRUE(nativePixelRegion(rect({10, 10, 20, 5}), std::nan(""), kBounds).isEmpty());
}

TEST(NativePixelRegion, CurvedOutlinesFollowThePathPixelByPixel)
{
    const QPainterPath path = curvedOutline();
    for (qreal dpr : {1.0, 2.0}) {
        const QRegion region = nativePixelRegion(path, dpr, kBounds);
        int checked = 0;
        // 300 x 160 points take in the whole outline, whose right tip is at x = 280 and whose disc
        // ends at y = 142.7, with a margin that has to stay empty.
        for (int y = 0; y < int(160 * dpr); ++y) {
            for (int x = 0; x < int(300 * dpr); ++x) {
                // A small square round the pixel's centre, in the path's coordinates: pixels
                // whose square straddles the outline may go either way.
                const QRectF probe(QPointF(x + 0.3, y + 0.3) / dpr, QPointF(x + 0.7, y + 0.7) / dpr);
                // A probe wholly inside the path demands the pixel, and one wholly outside forbids
                // it. At a ratio of 2, pixel x = 20 is probed from 10.15 to 10.35.
                if (path.contains(probe)) {
                    ASSERT_TRUE(region.contains(QPoint(x, y))) << x << "," << y << " at " << dpr;
                    ++checked;
                } else if (!path.intersects(probe)) {
                    ASSERT_FALSE(region.contains(QPoint(x, y))) << x << "," << y << " at " << dpr;
                }
            }
        }
        // Guards against a loop that passes because it tested almost nothing. The body is 244 x
        // 75.5, about 18400 before its corners are rounded, and the disc adds about 800. Pixel
        // counts grow with the square of the ratio.
        EXPECT_GT(checked, int(18000 * dpr * dpr)) << "most of the body was checked";
        // Rows with the same runs share their rectangles.
        EXPECT_LT(region.rectCount(), int(2 * 90 * dpr + 2 * 26 * dpr)) << dpr;
    }
}

TEST(WindowBoundingShape, SetsAndClearsTheX11Shape)
{
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
    auto shape = makeWindowBoundingShape();

    QRasterWindow window;
    window.setGeometry(100, 100, 300, 160);
    const QRegion region = nativePixelRegion(curvedOutline(), 1, QRect(0, 0, 300, 160));
    EXPECT_FALSE(shape->set(window, region)) << "no native window yet";

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(isShaped(window));
    ASSERT_TRUE(shape->set(window, region));
    EXPECT_TRUE(isShaped(window));
    // The server may cut the shape into other rectangles than those sent, so regions are compared,
    // not lists.
    EXPECT_EQ(boundingShapeOf(window), region);

    const QRegion smaller(10, 10, 50, 20);
    ASSERT_TRUE(shape->set(window, smaller));
    EXPECT_EQ(boundingShapeOf(window), smaller) << "replaced, not added";

    shape->clear(window);
    EXPECT_FALSE(isShaped(window));
    EXPECT_EQ(boundingShapeOf(window), QRegion(0, 0, 300, 160)) << "the whole window again";
}
