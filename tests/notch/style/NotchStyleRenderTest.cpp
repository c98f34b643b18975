// Pixels of the shared style on the default renderer (OpenGL on Mesa) under Xvfb: what the
// software renderer cannot show (shadows) and how the shapes land on screen.
#include "notch/style/AccessibilityPreferences.h"

#include "QmlTestEngine.h"

#include <gtest/gtest.h>

using namespace tavik;

namespace {

// How much darker than the background a pixel is, 0 to 255.
int darkening(const QImage& image, QPoint p, QColor background)
{
    return background.red() - image.pixelColor(p).red();
}

QImage grab(test::QmlTestEngine& qml)
{
    QImage image = qml.window()->grabWindow();
    if (const QByteArray dir = qgetenv("TAVIK_STYLE_SHOTS"); !dir.isEmpty())
        image.save(QString::fromLocal8Bit(dir) + u'/' + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) + QStringLiteral(".png"));
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(StyleRender, FloatingSurfaceCastsItsShadowBelow)
{
    test::QmlTestEngine qml;
    QQuickItem* root = qml.show(R"(
        import QtQuick
        import Tavik.Notch.Style
        Rectangle {
            width: 400; height: 200; color: "#808080"
            NotchSurface { x: 40; y: 40; width: 120; height: 40; cornerRadius: 12; fill: "white"; floats: true }
            NotchSurface { x: 240; y: 40; width: 120; height: 40; cornerRadius: 12; fill: "white"; floats: false }
        })");
    ASSERT_TRUE(root);
    const QImage image = grab(qml);
    const QColor background(0x80, 0x80, 0x80);
    EXPECT_EQ(image.pixelColor(100, 60), QColor(Qt::white)) << "the fill";
    // Black at 0.5, offset 2 down with radius 8: darkest just under the bottom edge, fading out.
    const int under = darkening(image, {100, 83}, background);
    EXPECT_GT(under, 12) << "the floating surface's shadow under its bottom edge";
    EXPECT_GT(under, darkening(image, {100, 90}, background)) << "fading with distance";
    EXPECT_LT(darkening(image, {100, 40 - 6}, background), under) << "offset downwards: less above";
    EXPECT_LE(std::abs(darkening(image, {300, 83}, background)), 1) << "no shadow without floats";
}

TEST(StyleRender, NotchShapeAndRim)
{
    test::QmlTestEngine qml;
    QQuickItem* root = qml.show(R"(
        import QtQuick
        import Tavik.Notch.Style
        Rectangle {
            width: 400; height: 200; color: "#0000ff"
            // Closed-notch radii on a 200 x 40 notch, with the rim of the open and peek forms.
            NotchShape {
                x: 100; y: 0; width: 200; height: 40
                topCornerRadius: 6; bottomCornerRadius: 12
                fillColor: "black"
                edgeWidth: 1.5; edgeStart: 0.4; edgeTop: "transparent"; edgeBottom: Qt.rgba(1, 1, 1, 0.24)
            }
        })");
    ASSERT_TRUE(root);
    const QImage image = grab(qml);
    const QColor blue(0, 0, 255), black(0, 0, 0);
    EXPECT_EQ(image.pixelColor(200, 20), black) << "the body";
    // The top edge spans the full width: the flares thin out towards the frame's corners.
    EXPECT_EQ(image.pixelColor(110, 0), black);
    EXPECT_EQ(image.pixelColor(289, 0), black);
    for (int x : {102, 297}) {
        const int b = image.pixelColor(x, 0).blue();
        EXPECT_TRUE(b > 40 && b < 215) << "the flare partly covers the top row at " << x << " (blue " << b << ")";
    }
    EXPECT_EQ(image.pixelColor(98, 0), blue);
    EXPECT_EQ(image.pixelColor(101, 5), blue) << "below the left flare";
    EXPECT_EQ(image.pixelColor(106, 39), blue) << "outside the rounded bottom-left corner";
    EXPECT_EQ(image.pixelColor(99, 10), blue) << "nothing outside the frame";
    EXPECT_EQ(image.pixelColor(200, 41), blue);
    // The rim: clear down to 40 % of the height, then brightening to white 0.24 at the bottom.
    EXPECT_EQ(image.pixelColor(106, 10), black) << "no rim on the upper part of the side";
    const QColor bottom = image.pixelColor(200, 39);
    EXPECT_GT(bottom.red(), 30) << "the rim along the bottom edge";
    EXPECT_EQ(bottom.red(), bottom.green()) << "white over black";
    EXPECT_GT(bottom.red(), image.pixelColor(106, 30).red()) << "brighter towards the bottom";
}
