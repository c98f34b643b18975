/*
 * Checks when the full-screen detector reads the window list and when it reports a change, with a
 * fake list and a hand-driven clock. A start or a trigger reads at once and again 0.7 s later, a
 * new trigger replaces the waiting check, and onChange fires when the resulting set of displays
 * differs.
 */
#include "notch/FullscreenDetector.h"

#include "ManualScheduler.h"

#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::test;

namespace {

class FakeWindowList final : public DesktopWindowList {
public:
    // An empty list means no windows; nullopt means the list could not be read.
    std::optional<QList<WindowRecord>> list = QList<WindowRecord>{};
    int reads = 0;
    bool started = false;
    void start() override { started = true; }
    std::optional<QList<WindowRecord>> windows() const override
    {
        ++const_cast<FakeWindowList*>(this)->reads;
        return list;
    }
    QList<DisplayRecord> displays() const override { return {{7, QRectF(0, 0, 1920, 1080), 0}}; }
    void fullscreen(bool on) { list = on ? QList<WindowRecord>{{0, QRectF(0, 0, 1920, 1080)}} : QList<WindowRecord>{}; }
};

class FullscreenDetectorTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    // The detector owns the list through the unique_ptr made on the next line. This pointer must
    // be declared before it, since members are initialized in order, and is valid as long as the
    // detector is.
    FakeWindowList* windows = new FakeWindowList;
    FullscreenDetector detector{scheduler, std::unique_ptr<DesktopWindowList>(windows)};
    int changes = 0;

    void SetUp() override { detector.onChange = [this] { ++changes; }; }
};

TEST_F(FullscreenDetectorTest, startScansAtOnceAndOnceMoreLater)
{
    windows->fullscreen(true);
    detector.start();
    EXPECT_TRUE(windows->started);
    EXPECT_EQ(windows->reads, 1);
    EXPECT_EQ(detector.fullscreenDisplays(), QSet<quint32>{7});
    EXPECT_EQ(changes, 1);
    scheduler.advance(std::chrono::milliseconds(699));
    EXPECT_EQ(windows->reads, 1);
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(windows->reads, 2);
    // The same answer again is no change.
    EXPECT_EQ(changes, 1);
    scheduler.advanceSeconds(10);
    EXPECT_EQ(windows->reads, 2); // no polling
}

TEST_F(FullscreenDetectorTest, aBurstOfTriggersLeavesOneDelayedCheck)
{
    detector.start();
    scheduler.advanceSeconds(1);
    const int before = windows->reads;
    windows->onTrigger();
    // The first trigger's check would be due at 0.7 s; the second trigger at 0.3 s moves it to 1.0
    // s, so 0.3 + 0.69 still shows the two immediate reads and the next 0.01 brings the third.
    scheduler.advanceSeconds(0.3);
    windows->onTrigger();
    EXPECT_EQ(windows->reads, before + 2);
    scheduler.advanceSeconds(0.69);
    EXPECT_EQ(windows->reads, before + 2);
    scheduler.advanceSeconds(0.01);
    EXPECT_EQ(windows->reads, before + 3);
    scheduler.advanceSeconds(5);
    EXPECT_EQ(windows->reads, before + 3);
}

TEST_F(FullscreenDetectorTest, theDelayedCheckSeesWhatTheWindowManagerDidMeanwhile)
{
    detector.start();
    windows->onTrigger();
    EXPECT_EQ(changes, 0);
    windows->fullscreen(true);
    scheduler.advanceSeconds(0.7);
    EXPECT_EQ(detector.fullscreenDisplays(), QSet<quint32>{7});
    EXPECT_EQ(changes, 1);
}

TEST_F(FullscreenDetectorTest, anUnreadableListClearsTheSet)
{
    windows->fullscreen(true);
    detector.start();
    windows->list.reset();
    windows->onTrigger();
    EXPECT_TRUE(detector.fullscreenDisplays().isEmpty());
    // One change when display 7 was added, one when the set was emptied.
    EXPECT_EQ(changes, 2);
}

TEST(FullscreenDetectorLifetime, aDelayedCheckAfterTheDetectorIsGoneDoesNothing)
{
    ManualScheduler scheduler;
    auto* windows = new FakeWindowList;
    auto detector = std::make_unique<FullscreenDetector>(scheduler, std::unique_ptr<DesktopWindowList>(windows));
    detector->start();
    detector.reset();
    scheduler.advanceSeconds(1); // must not touch the freed detector
    SUCCEED();
}

} // namespace
