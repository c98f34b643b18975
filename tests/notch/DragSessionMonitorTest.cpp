/*
 * Feeds the drag monitor and the raw-event translator with hand-made values, without an X server.
 * A press stores the current change count, left drags compare against it, and the first difference
 * fetches the types and asks the classifier; its answer then holds until the gesture ends. The
 * fixture stands in for the drag data with plain members that its callbacks read on each call, so
 * tests can change them in mid-gesture.
 */
#include "notch/DragSessionMonitor.h"
#include "notch/RawPointerEvents.h"

#include <gtest/gtest.h>

using namespace tavik;
using Interest = NotchDropTarget::Interest;
using T = PointerEventType;

namespace {

class DragSessionMonitorTest : public ::testing::Test {
protected:
    DragSessionMonitor monitor;
    int count = 5;
    QStringList offered{QStringLiteral("text/uri-list")};
    QList<QStringList> asked;
    Interest answer = Interest::Yes;

    void SetUp() override
    {
        monitor.changeCount = [this] { return count; };
        monitor.types = [this] { return offered; };
        monitor.classify = [this](const QStringList& types) {
            asked << types;
            return answer;
        };
    }

    Interest drag(double x, double y = 0) { return monitor.update(T::LeftMouseDragged, {x, y}); }
};

TEST_F(DragSessionMonitorTest, aDragAndDropIsClassifiedOnceAndHeldUntilRelease)
{
    EXPECT_EQ(monitor.update(T::LeftMouseDown, {0, 0}), Interest::None);
    EXPECT_EQ(drag(3), Interest::None);
    count = 6;
    EXPECT_EQ(drag(6), Interest::Yes);
    count = 7; // even a further change is not asked about again
    EXPECT_EQ(drag(100), Interest::Yes);
    EXPECT_EQ(drag(200), Interest::Yes);
    EXPECT_EQ(asked, QList<QStringList>{offered});
    EXPECT_EQ(monitor.update(T::LeftMouseUp, {200, 0}), Interest::None);
    EXPECT_FALSE(monitor.gesture());
}

TEST_F(DragSessionMonitorTest, aGestureWithoutDragDataIsGivenUpAtTheTwelfthEvent)
{
    monitor.update(T::LeftMouseDown, {0, 0});
    // All moves stay at x = 1, so distance plays no part: eleven checks leave the gesture open and
    // the twelfth decides it. The event after that is not checked, which is why checks stays at
    // 12.
    for (int i = 1; i <= 11; ++i)
        drag(1);
    EXPECT_FALSE(monitor.gesture()->isDecided);
    drag(1);
    EXPECT_TRUE(monitor.gesture()->isDecided);
    count = 6; // a drag that starts later is not seen
    EXPECT_EQ(drag(2), Interest::None);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(monitor.gesture()->checks, 12);
}

TEST_F(DragSessionMonitorTest, aGestureWithoutDragDataIsGivenUpBeyondFortyPoints)
{
    monitor.update(T::LeftMouseDown, {10, 10});
    // The offset from the press is (24, 32), and 24² + 32² = 1600 = 40². With 32.1 the sum is
    // 1606.41, just beyond. The press lies off the origin to show that distance is measured from
    // it.
    drag(10 + 24, 10 + 32); // exactly 40: still watched
    EXPECT_FALSE(monitor.gesture()->isDecided);
    drag(10 + 24, 10 + 32.1);
    EXPECT_TRUE(monitor.gesture()->isDecided);
    count = 6;
    EXPECT_EQ(drag(60), Interest::None);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(DragSessionMonitorTest, noDropTargetMeansNoGesture)
{
    monitor.isEnabled = [] { return false; };
    monitor.update(T::LeftMouseDown, {0, 0});
    count = 6;
    EXPECT_EQ(drag(5), Interest::None);
    EXPECT_FALSE(monitor.gesture());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(DragSessionMonitorTest, otherButtonsNeitherStartNorEndAGesture)
{
    EXPECT_EQ(monitor.update(T::RightMouseDragged, {0, 0}), Interest::None);
    EXPECT_FALSE(monitor.gesture());
    monitor.update(T::LeftMouseDown, {0, 0});
    count = 6;
    drag(5);
    // While the gesture lasts, a drag by another button returns the held answer instead of ending
    // it.
    EXPECT_EQ(monitor.update(T::RightMouseDragged, {9, 9}), Interest::Yes);
    EXPECT_EQ(monitor.update(T::OtherMouseDragged, {9, 9}), Interest::Yes);
    EXPECT_TRUE(monitor.gesture());
    // A move without a button ends it like a release.
    EXPECT_EQ(monitor.update(T::MouseMoved, {9, 9}), Interest::None);
    EXPECT_FALSE(monitor.gesture());
}

TEST_F(DragSessionMonitorTest, aNewPressStartsOverFromTheCurrentCount)
{
    monitor.update(T::LeftMouseDown, {0, 0});
    count = 6;
    drag(5);
    // Changed to Maybe so that an answer kept from the previous gesture, Yes, would show. With the
    // new baseline 6 a drag at count 6 yields None, and 7 is the first change.
    answer = Interest::Maybe;
    EXPECT_EQ(monitor.update(T::LeftMouseDown, {0, 0}), Interest::None);
    EXPECT_EQ(monitor.gesture()->baseline, 6);
    EXPECT_EQ(drag(5), Interest::None);
    count = 7;
    offered.clear(); // data without types is still asked about, with no types
    EXPECT_EQ(drag(6), Interest::Maybe);
    EXPECT_EQ(asked.last(), QStringList{});
}

TEST(DragSessionMonitorWithoutPasteboard, neverSeesADrag)
{
    // changeCount and types are left unset, and twenty drags must pass without a question.
    DragSessionMonitor monitor;
    int asked = 0;
    monitor.classify = [&](const QStringList&) {
        ++asked;
        return Interest::Yes;
    };
    monitor.update(T::LeftMouseDown, {0, 0});
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(monitor.update(T::LeftMouseDragged, {double(i), 0}), Interest::None);
    EXPECT_EQ(asked, 0);
}

// The translator keeps the held buttons between calls, so the steps depend on their order. Right
// and middle presses report nothing themselves but change what the next motion is called; the
// wheel button is not remembered as held.
TEST(RawPointerEvents, namesRawInputByTheButtonsHeld)
{
    using R = RawPointerEvents::Raw;
    RawPointerEvents raw;
    struct Step {
        R kind;
        uint32_t button;
        std::optional<T> expected;
    };
    const Step steps[] = {
        {R::Motion, 0, T::MouseMoved},
        {R::ButtonPress, 4, std::nullopt}, // wheel
        {R::Motion, 0, T::MouseMoved},
        {R::ButtonPress, 3, std::nullopt},
        {R::Motion, 0, T::RightMouseDragged},
        {R::ButtonPress, 1, T::LeftMouseDown},
        {R::Motion, 0, T::LeftMouseDragged}, // left wins over right
        {R::ButtonRelease, 3, std::nullopt},
        {R::ButtonRelease, 1, T::LeftMouseUp},
        {R::ButtonPress, 2, std::nullopt},
        {R::Motion, 0, T::OtherMouseDragged},
        {R::ButtonRelease, 2, std::nullopt},
        {R::Motion, 0, T::MouseMoved},
        {R::ButtonRelease, 1, T::LeftMouseUp}, // a release of a press made before we started
    };
    int i = 0;
    for (const Step& s : steps)
        EXPECT_EQ(raw.feed(s.kind, s.button), s.expected) << "step " << i++;
}

} // namespace
