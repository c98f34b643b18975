/*
 * Exercises NotchWindowShape against a switchable fake compositor and a recorder that stands in
 * for the X server's window shape. Outlines go in through setOutline() or from a followed root
 * view, and the tests compare the recorded regions and clears with what should have reached the
 * window. Frames are produced on request by nextFrame(), so a test can tell work done at the next
 * frame from work done at once. The last test swaps the hand-made boxes for the real root view in
 * its closed and open states.
 */
#include "notch/views/NotchRootState.h"
#include "notch/views/NotchWindowShape.h"
#include "platform/CompositingManager.h"
#include "platform/WindowBoundingShape.h"

#include "NotchViewsFixture.h"
#include "QmlTestEngine.h"

#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

using namespace tavik;

namespace {

class FakeCompositor final : public CompositingManager {
public:
    bool isRunning() const override { return running; }
    void set(bool on)
    {
        // The value changes before the signal goes out, so a slot that asks isRunning() already
        // sees the new state.
        running = on;
        Q_EMIT runningChanged(on);
    }
    // Public so that a test can choose the starting state without a runningChanged signal.
    bool running = false;
};

// Records the shapes set, as the X server would take them: only on a window that exists.
class RecordedShape final : public WindowBoundingShape {
public:
    bool set(QWindow& window, const QRegion& region) override
    {
        // handle() is null until the native window is created, so an outline given too early
        // leaves no entry in regions.
        if (!window.handle())
            return false;
        regions.push_back(region);
        return true;
    }
    void clear(QWindow&) override { ++clears; }

    std::vector<QRegion> regions;
    int clears = 0;
};

QPainterPath box(qreal x, qreal y, qreal w, qreal h)
{
    QPainterPath p;
    p.addRect(x, y, w, h);
    return p;
}

// The expected region for a path in window coordinates: scaled to native pixels and clipped to the
// window, so exact comparisons hold at whatever pixel ratio the screen has.
QRegion pixels(const QPainterPath& path, const QWindow& w)
{
    return nativePixelRegion(path, w.devicePixelRatio(), QRect(QPoint(0, 0), w.size() * w.devicePixelRatio()));
}

// Waits for the window to produce a frame.
bool nextFrame(QQuickWindow& window)
{
    // The spy is connected before update() asks for the frame, so the signal cannot slip by
    // unseen. A window that yields no frame within five seconds gives false.
    QSignalSpy frame(&window, &QQuickWindow::afterAnimating);
    window.update();
    return frame.wait(5000);
}

class WindowShapeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(588, 224);
        window.setColor(Qt::transparent);
    }
    // A failed ASSERT leaves just this helper, not the test that called it.
    void show()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The driver under test is a local of each test body, so it is destroyed before these three,
    // which it is given by the caller.
    QQuickWindow window;
    FakeCompositor compositor;
    RecordedShape shape;
};

} // namespace

TEST_F(WindowShapeTest, TheOutlineIsAppliedOnceAFrameWhileNoCompositorRuns)
{
    show();
    NotchWindowShape driver(window, compositor, shape);
    // Two outlines fall within one frame. The 200 x 32 box must never reach the window; the 300 x
    // 40 one replaces it.
    driver.setOutline(box(194, 0, 200, 32));
    driver.setOutline(box(144, 0, 300, 40));
    EXPECT_TRUE(shape.regions.empty()) << "not before the frame";
    ASSERT_TRUE(nextFrame(window));
    ASSERT_EQ(shape.regions.size(), 1u) << "the changes of one frame are applied once";
    EXPECT_EQ(shape.regions.back(), pixels(box(144, 0, 300, 40), window));
    EXPECT_TRUE(driver.isShaping());

    // The same outline again needs nothing new.
    driver.setOutline(box(144, 0, 300, 40));
    ASSERT_TRUE(nextFrame(window));
    EXPECT_EQ(shape.regions.size(), 1u);

    // A compositor that starts gets the window's rectangle back and is left alone.
    compositor.set(true);
    // No frame is awaited here: the clear has to happen within the compositor's signal.
    EXPECT_EQ(shape.clears, 1);
    EXPECT_FALSE(driver.isShaping());
    driver.setOutline(box(30, 0, 528, 180));
    ASSERT_TRUE(nextFrame(window));
    // The open outline is not applied while the compositor runs, but the driver must remember it,
    // as it is the region expected once the compositor stops.
    EXPECT_EQ(shape.regions.size(), 1u);

    // When it stops, the outline of now is applied at once.
    compositor.set(false);
    ASSERT_EQ(shape.regions.size(), 2u);
    EXPECT_EQ(shape.regions.back(), pixels(box(30, 0, 528, 180), window));
    EXPECT_TRUE(driver.isShaping());
    EXPECT_EQ(shape.clears, 1);
}

TEST_F(WindowShapeTest, AnOutlineBeforeTheWindowShowsWaitsForIt)
{
    NotchWindowShape driver(window, compositor, shape);
    driver.setOutline(box(194, 0, 200, 32));
    EXPECT_TRUE(shape.regions.empty());
    show();
    // show() returns once the window is exposed, and the pending outline must have been applied by
    // then, without a call to nextFrame().
    ASSERT_EQ(shape.regions.size(), 1u);
    EXPECT_EQ(shape.regions.back(), pixels(box(194, 0, 200, 32), window));
}

TEST_F(WindowShapeTest, WithACompositorTheWindowIsNeverShaped)
{
    compositor.running = true;
    show();
    NotchWindowShape driver(window, compositor, shape);
    driver.setOutline(box(194, 0, 200, 32));
    ASSERT_TRUE(nextFrame(window));
    EXPECT_TRUE(shape.regions.empty());
    EXPECT_EQ(shape.clears, 0);
    EXPECT_FALSE(driver.isShaping());
}

TEST(NotchWindowShape, FollowsTheRootViewsOutlineAsTheNotchChanges)
{
    test::NotchViewsFixture notch;
    test::QmlTestEngine qml;
    QQuickItem* root = qml.show("import QtQuick\nimport Tavik.Notch.Views\nNotchRootView {}", {588, 224});
    ASSERT_TRUE(root);
    root->setSize({588, 224});
    root->setProperty("model", QVariant::fromValue<QObject*>(notch.model.get()));
    auto* state = qobject_cast<NotchRootState*>(root->property("rootState").value<QObject*>());
    ASSERT_TRUE(state);

    FakeCompositor compositor;
    RecordedShape shape;
    QQuickWindow& window = *qml.window();
    // Declared after the QML engine and the fakes, so it goes away before the window it shapes.
    NotchWindowShape driver(window, compositor, shape);
    driver.follow(root);
    ASSERT_TRUE(nextFrame(window));
    ASSERT_FALSE(shape.regions.empty());
    EXPECT_EQ(shape.regions.back(), pixels(state->outline(), window));
    // The frame of the closed notch, less the tips of the flares, which cover no pixel's centre.
    QRect bounds = shape.regions.back().boundingRect();
    // The 212-wide frame is centred in the 588-wide window: (588 - 212) / 2 = 188. The shaped
    // width may fall short of it by 6 pixels in all.
    EXPECT_TRUE(QRect(188, 0, 212, 32).contains(bounds)) << bounds.x() << "+" << bounds.width();
    EXPECT_GE(bounds.width(), 212 - 6);
    EXPECT_EQ(bounds.height(), 32);

    // The open size is expected after a single frame, so the state has to reach its final outline
    // before nextFrame() is called.
    notch.model->open();
    state->refreshNow();
    state->finish();
    ASSERT_TRUE(nextFrame(window));
    EXPECT_EQ(shape.regions.back(), pixels(state->outline(), window));
    bounds = shape.regions.back().boundingRect();
    // Centred again: (588 - 528) / 2 = 30, which puts the right edge at 558.
    EXPECT_TRUE(QRect(30, 0, 528, 180).contains(bounds)) << bounds.x() << "+" << bounds.width();
    EXPECT_GE(bounds.width(), 528 - 8);
    EXPECT_EQ(bounds.height(), 180);
}
