// The root view on the default renderer (OpenGL on Mesa) under Xvfb, which runs no compositing
// manager: the notch panel at the top centre of the screen, its black shape with a test
// activity in the wings, the window shape that keeps the rest of the panel from showing black,
// and the shadow, rim, clip and blur that only a renderer with shaders draws.
#include "notch/views/NotchRootState.h"
#include "notch/views/NotchWindowShape.h"
#include "platform/CompositingManager.h"
#include "platform/WindowBoundingShape.h"

#include "NotchViewsFixture.h"
#include "QmlTestEngine.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQmlProperty>
#include <QRasterWindow>
#include <QScreen>

#include <gtest/gtest.h>

using namespace tavik;
using Priority = LiveActivity::Priority;

namespace {

const QColor kDesk(0x20, 0x60, 0xC0);

// The desktop under the panel, one colour.
class Desk final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), kDesk); }
};

bool isBlack(QColor c)
{
    return c.red() < 16 && c.green() < 16 && c.blue() < 16;
}

// Whether white text shows between x0 and x1 in the closed notch's rows of a screen shot.
bool brightIn(const QImage& image, int x0, int x1)
{
    for (int y = 4; y < 28; ++y)
        for (int x = x0; x < x1; ++x)
            if (image.pixelColor(x, y).red() > 160)
                return true;
    return false;
}

class RenderTest : public ::testing::Test, protected test::NotchViewsFixture {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
        desk.setFlags(Qt::FramelessWindowHint);
        desk.setGeometry(0, 0, 1920, 1080);
        desk.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&desk));

        // The panel: 588 x 224 at the top centre, transparent around the notch.
        panel.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        panel.setColor(Qt::transparent);
        panel.setGeometry(666, 0, 588, 224);
        root.reset(qobject_cast<QQuickItem*>(qml.create("import QtQuick\nimport Tavik.Notch.Views\nNotchRootView {}").release()));
        ASSERT_TRUE(root);
        root->setParentItem(panel.contentItem());
        root->setSize({588, 224});
        root->setProperty("model", QVariant::fromValue<QObject*>(model.get()));
        state = qobject_cast<NotchRootState*>(root->property("rootState").value<QObject*>());
        ASSERT_TRUE(state);
        ongoing(activity("a", 8));
        settle();
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }
    void TearDown() override
    {
        if (const QByteArray dir = qgetenv("TAVIK_VIEW_SHOTS"); !dir.isEmpty())
            screen().save(QString::fromLocal8Bit(dir) + u'/' + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                          + QStringLiteral(".png"));
    }

    void settle()
    {
        state->refreshNow();
        state->finish();
    }
    // The test moves the animations itself from here on.
    void stopFrames() { QQmlProperty::write(root->findChild<QObject*>(QStringLiteral("frames")), QStringLiteral("running"), false); }

    static QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32); }
    QImage panelImage() { return panel.grabWindow().convertToFormat(QImage::Format_ARGB32); }

    // The first and last x of a row, from the screen's centre outwards, where the desk does not show.
    static std::pair<int, int> notchExtent(const QImage& shot, int y)
    {
        int left = 960, right = 960;
        while (left > 0 && shot.pixelColor(left - 1, y) != kDesk)
            --left;
        while (right < shot.width() - 1 && shot.pixelColor(right + 1, y) != kDesk)
            ++right;
        return {left, right};
    }

    Desk desk;
    test::QmlTestEngine qml;
    QQuickWindow panel;
    std::unique_ptr<QQuickItem> root;
    NotchRootState* state = nullptr;
};

} // namespace

TEST_F(RenderTest, WithoutACompositorTheWindowShapeLeavesOnlyTheNotchOnScreen)
{
    // Without a compositing manager the transparent panel shows as black all over.
    ASSERT_TRUE(QTest::qWaitFor([] { return isBlack(screen().pixelColor(700, 100)); }, 5000));
    EXPECT_TRUE(isBlack(screen().pixelColor(1200, 200)));

    auto compositor = makeCompositingManager();
    ASSERT_FALSE(compositor->isRunning());
    auto shape = makeWindowBoundingShape();
    NotchWindowShape driver(panel, *compositor, *shape);
    driver.follow(root.get());
    ASSERT_TRUE(QTest::qWaitFor([] { return screen().pixelColor(700, 100) == kDesk; }, 5000)) << "the desk shows around the notch";
    EXPECT_TRUE(driver.isShaping());
    const QImage shot = screen();

    // The closed notch with its wings: 200 + 2 x (32 + 8) wide, 32 high, and 6 for each flare,
    // centred on the screen: x 814 to 1106 along the top edge.
    const auto [top0, top1] = notchExtent(shot, 0);
    EXPECT_GE(top0, 814);
    EXPECT_LE(top0, 818) << "the flare's tip is thin";
    EXPECT_GE(top1, 1102);
    EXPECT_LE(top1, 1105);
    for (int y : {8, 16, 20}) {
        EXPECT_EQ(notchExtent(shot, y), std::make_pair(820, 1099)) << "the body, row " << y;
        EXPECT_TRUE(isBlack(shot.pixelColor(960, y))) << "black between the wings, row " << y;
    }
    const auto [bottom0, bottom1] = notchExtent(shot, 31);
    EXPECT_NEAR(bottom0, 828, 1.5) << "the bottom corner's radius 12";
    EXPECT_NEAR(bottom1, 1091, 1.5);
    for (int x = 700; x < 1220; x += 7)
        ASSERT_EQ(shot.pixelColor(x, 32), kDesk) << "nothing below the notch at " << x;

    // The test activity's white texts in the wings.
    EXPECT_TRUE(brightIn(shot, 820, 860)) << "the left wing";
    EXPECT_TRUE(brightIn(shot, 1060, 1100)) << "the right wing";
    EXPECT_FALSE(brightIn(shot, 880, 1040)) << "nothing over the camera";

    // Opening grows the shape with the notch, and the wings go with the closed form (the open
    // notch here is empty). The shape can grow a frame before the new content shows.
    model->open();
    settle();
    ASSERT_TRUE(QTest::qWaitFor([] {
        const QImage now = screen();
        return isBlack(now.pixelColor(960, 150)) && !brightIn(now, 820, 860);
    }, 5000)) << "the open notch, without the wings";
    EXPECT_EQ(notchExtent(screen(), 90), std::make_pair(666 + 30 + 14, 666 + 30 + 14 + 499));
}

TEST_F(RenderTest, ThePeekAndTheOpenNotchCastAShadowTheClosedOneDoesNot)
{
    QImage image = panelImage();
    EXPECT_EQ(image.pixelColor(294, 16).alpha(), 255);
    EXPECT_EQ(image.pixelColor(294, 36).alpha(), 0) << "no shadow under the closed notch";

    peek(activity("alert", 8, Priority::Alert, true));
    settle();
    image = panelImage();
    // Black at 0.5, radius 12, 5 down: darkest just under the bottom edge, fading out.
    const int under = image.pixelColor(294, 67).alpha();
    EXPECT_GT(under, 30);
    EXPECT_GT(under, image.pixelColor(294, 76).alpha());
    EXPECT_LT(image.pixelColor(294, 110).alpha(), 3);
    EXPECT_LT(image.pixelColor(136 - 8, 30).alpha(), under) << "less beside it than below";

    model->open();
    settle();
    image = panelImage();
    EXPECT_GT(image.pixelColor(294, 186).alpha(), 30) << "radius 20, 10 down";
    EXPECT_GT(image.pixelColor(294, 200).alpha(), 3);
    // On screen too the wings have gone: an effect over content that went empty must not keep
    // showing what it last drew.
    EXPECT_TRUE(QTest::qWaitFor([] { return !brightIn(screen(), 820, 860); }, 3000));
}

TEST_F(RenderTest, TheRimLightsTheLowerEdgeOfThePeek)
{
    peek(activity("alert", 8, Priority::Alert, true));
    settle();
    const QImage image = panelImage();
    const QColor bottom = image.pixelColor(294, 63);
    EXPECT_GT(bottom.red(), 20) << "white at 0.24 along the bottom edge";
    EXPECT_EQ(bottom.red(), bottom.blue());
    EXPECT_TRUE(isBlack(image.pixelColor(136 + 8, 12))) << "clear on the upper part of the side";
    EXPECT_GT(image.pixelColor(136 + 8, 50).red(), 8) << "brightening down the side";
    // Of the line centred on the outline only the inner half shows: just outside the side, in
    // the flare's shadow, is black.
    EXPECT_GT(image.pixelColor(136 + 8 - 1, 50).alpha(), 0);
    EXPECT_LE(image.pixelColor(136 + 8 - 1, 50).red(), 2);
}

TEST_F(RenderTest, TheContentIsClippedToTheOutlineAndBlursInAndOut)
{
    // A white open notch, to see its clip and blur.
    QQmlComponent white(&qml.engine());
    white.setData("import QtQuick\nRectangle { color: \"white\" }", QUrl());
    root->setProperty("expandedView", QVariant::fromValue(&white));
    stopFrames();

    // The flare's tips show against the desk (no shaping here, the panel is black around the
    // notch); inside the rounded bottom corner the white is cut away.
    // How many pixels the edge of the white takes to rise from 5 % to 95 % of its brightness
    // (which the fade lowers), along a row from the notch's left to its middle.
    auto edgeWidth = [](const QImage& image, int y, int x0, int x1) {
        int top = 0;
        for (int x = x0; x < x1; ++x)
            top = std::max(top, image.pixelColor(x, y).red());
        int n = 0;
        for (int x = x0; x < x1; ++x) {
            const int r = image.pixelColor(x, y).red();
            n += r > top / 20 && r < top * 19 / 20;
        }
        return n;
    };
    model->open();
    state->refreshNow();
    state->advance(0.08);
    const double blur = state->layers()->data(state->layers()->index(state->layers()->rowCount() - 1), NotchContentLayers::LayerBlurRole).toDouble();
    ASSERT_GT(blur, 2) << "half-way in";
    QImage image = panelImage();
    EXPECT_GE(edgeWidth(image, int(state->currentHeight() / 2), int(state->notchRect().left()), 294), 4) << "a soft edge while it blurs in";

    state->finish();
    image = panelImage();
    EXPECT_EQ(image.pixelColor(294, 90), QColor(Qt::white));
    EXPECT_LE(edgeWidth(image, 90, 30, 294), 2) << "sharp once in";
    // The body's bottom-left corner, radius 32: its outer tip lies outside the outline.
    const QColor corner = image.pixelColor(30 + 14 + 2, 178);
    EXPECT_LT(corner.red(), 60) << "the white is clipped to the outline";
    EXPECT_EQ(image.pixelColor(30 + 14 + 40, 178), QColor(Qt::white));
    EXPECT_LT(image.pixelColor(30 + 2, 20).red(), 60) << "nothing beside the body under the flare";
}
