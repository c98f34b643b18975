/*
 * Checks the notch's state without any window: pointer moves, scroll samples and activities go in,
 * and the size, hit rectangle, open state, selected tab and haptics are read back. The model and
 * the ActivityCenter share one manual scheduler, so opening delays, closing delays and the expiry
 * of alerts all advance together and only when a test says so. Tabs and activities reach the model
 * through the center, never directly.
 */
#include "activity/ActivityCenter.h"
#include "app/core/AppSettings.h"
#include "app/core/UserDefaults.h"
#include "notch/NotchViewModel.h"

#include "ManualScheduler.h"
#include "NotchFakes.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavik;
using namespace std::chrono_literals;
using Interest = NotchDropTarget::Interest;
using State = NotchViewModel::State;

namespace {

// wingExtra widens the wings on both sides of the notch. Only with minimal set does the activity
// have the small view used beside another activity.
LiveActivity activity(const QString& id, double wingExtra, LiveActivity::Priority p = LiveActivity::Priority::Ongoing, bool minimal = false)
{
    LiveActivity a;
    a.id = ActivityID(id);
    a.priority = p;
    a.wingExtra = wingExtra;
    a.compact = ViewBuilder{QStringLiteral("Tavik.Test"), QStringLiteral("Wings"), {}};
    if (minimal)
        a.minimal = ViewBuilder{QStringLiteral("Tavik.Test"), QStringLiteral("Dot"), {}};
    return a;
}

NotchTab tab(const QString& id, bool scrolls = false)
{
    NotchTab t;
    t.id = id;
    t.title = id;
    t.scrollsContent = scrolls;
    return t;
}

// A 200 x 32 hardware notch on a 1600 x 1000 screen at the origin.
NotchGeometry hardware()
{
    // 700 on either side of a 1600 wide screen leaves 200 for the notch, and the top inset gives
    // its height of 32.
    ScreenInfo s{QStringLiteral("s"), 1, QRectF(0, 0, 1600, 1000), QRectF(0, 32, 1600, 968), 32, 700.0, 700.0};
    return NotchGeometry::make(s, false);
}

// The model is built from the members above it, so it has to stay the last of them; it is then
// also the first to be destroyed.
class ViewModelTest : public ::testing::Test {
protected:
    test::ManualScheduler scheduler;
    test::SilentAnnouncer announcer;
    test::FakeNowPlaying nowPlaying;
    test::FakeVolume volume;
    AbsentAudioOutputs outputs;
    UserDefaults defaults{QString{}};
    AppSettings settings{defaults};
    ActivityCenter center{nowPlaying, volume, outputs, scheduler, announcer};
    test::FakeHaptics haptics;
    NotchViewModel model{hardware(), settings, center, scheduler, haptics};

    // The middle of the closed notch, which covers x from 700 to 900 and y from 0 to 32. The other
    // point is outside the open form too, which ends at y = 180.
    const QPointF onNotch{800, 10};
    const QPointF farAway{800, 600};

    // Adds tabs whose visibility check always says yes. The home tab is there without being added
    // and comes before them.
    void visibleTabs(std::initializer_list<const char*> ids)
    {
        for (const char* id : ids)
            center.addTab(tab(QString::fromLatin1(id)), [] { return true; });
    }
};

} // namespace

TEST_F(ViewModelTest, SizesOfEachForm)
{
    EXPECT_EQ(model.size(), QSizeF(200, 32));
    const QRectF hit = model.hitRect(0);
    // Closed, the rectangle reaches 6 past each side, from 694 to 906, but not below the notch.
    EXPECT_EQ(hit, QRectF(800 - 106, 0, 212, 32));

    model.mouseMoved(Interest::None, onNotch);
    // Hovering alone adds 16 to the width and 4 to the height. No time passes before the pointer
    // leaves, so the notch does not open.
    EXPECT_EQ(model.size(), QSizeF(216, 36));
    model.mouseMoved(Interest::None, farAway);

    center.setOngoing(activity(QStringLiteral("a"), 10), std::nullopt, {});
    // Each wing is the notch's height plus the extra: 200 + 2 * (32 + 10) = 284.
    EXPECT_EQ(model.size(), QSizeF(284, 32));
    center.setOngoing(activity(QStringLiteral("b"), 0, LiveActivity::Priority::Background, true), std::nullopt, {});
    // The second activity, lower in priority and with a minimal view, adds another 48 to the 284.
    EXPECT_EQ(model.size(), QSizeF(332, 32));
    center.removeOngoing(ActivityID(QStringLiteral("b")));

    center.show(activity(QStringLiteral("peek"), 0, LiveActivity::Priority::Alert), true);
    ASSERT_EQ(model.state(), State::Peek);
    // The peek's width follows the top ongoing activity; the alert itself is on top now.
    const double extra = 2 * (center.topOngoing()->wingExtra + 32);
    // The extra is 64 for the alert and would be 84 for the activity below it. Both stay under the
    // minimum, at 264 and 284, so the width is 300.
    EXPECT_EQ(model.size(), QSizeF(std::max(300.0, 200 + extra), 64));
    EXPECT_EQ(model.hitRect(0).width(), model.size().width() + 16);

    model.open();
    EXPECT_EQ(model.size(), QSizeF(500, 180));
    // The side margin grows with the form: 6 when closed, 8 for a peek and 14 when open, here 500
    // + 2 * 14.
    EXPECT_EQ(model.hitRect(0).width(), 528);
}

TEST_F(ViewModelTest, PeekWidthsWithAWingExtra)
{
    struct Case {
        double wingExtra;
        double width;
    };
    // The peeking transient is the top activity, so its own wings widen the peek.
    for (const Case c : {Case{10, 300}, Case{40, 344}}) {
        // An extra of 10 gives 200 + 2 * 42 = 284, which is raised to the minimum of 300. An extra
        // of 40 gives 200 + 2 * 72 = 344, which stands.
        center.show(activity(QStringLiteral("p"), c.wingExtra, LiveActivity::Priority::Indicator), true);
        ASSERT_EQ(model.state(), State::Peek);
        EXPECT_EQ(model.size(), QSizeF(c.width, 64)) << c.wingExtra;
        // Ends this peek, so the next round starts from a closed notch.
        center.dismiss(ActivityID(QStringLiteral("p")));
    }
    // A transient that does not peek shows in the wings of the closed notch.
    center.show(activity(QStringLiteral("p"), 10, LiveActivity::Priority::Indicator), false);
    EXPECT_EQ(model.state(), State::Closed);
    EXPECT_EQ(model.size(), QSizeF(284, 32));
}

TEST_F(ViewModelTest, HoverOpensAfterTheDelayUnlessThePointerLeaves)
{
    settings.setHoverDelay(0.1);
    model.mouseMoved(Interest::None, onNotch);
    scheduler.advance(50ms);
    // Leaving after half the delay cancels the opening. The second that follows would be enough
    // for it otherwise.
    model.mouseMoved(Interest::None, farAway);
    scheduler.advance(1s);
    EXPECT_FALSE(model.isOpen());

    model.mouseMoved(Interest::None, onNotch);
    // The second hover waits the full 100 ms again; the 50 ms of the first one do not count
    // towards it.
    scheduler.advance(99ms);
    EXPECT_FALSE(model.isOpen());
    scheduler.advance(1ms);
    EXPECT_TRUE(model.isOpen());
    // One entry only: the hover that was given up gave no feedback.
    EXPECT_EQ(haptics.performed, std::vector{HapticPerformer::Pattern::Alignment});

    // Leaving and coming back within 0.15 s keeps it open.
    model.mouseMoved(Interest::None, farAway);
    scheduler.advance(140ms);
    model.mouseMoved(Interest::None, onNotch);
    // A long wait shows that coming back cancelled the closing and did not just postpone it.
    scheduler.advance(1s);
    EXPECT_TRUE(model.isOpen());
    model.mouseMoved(Interest::None, farAway);
    scheduler.advance(150ms);
    EXPECT_FALSE(model.isOpen());
}

TEST_F(ViewModelTest, AnOpenMenuHoldsTheNotchOpen)
{
    model.open();
    model.mouseMoved(Interest::None, onNotch);
    model.setHoldsOpen(true);
    model.mouseMoved(Interest::None, farAway);
    scheduler.advance(1s);
    EXPECT_TRUE(model.isOpen());
    // The menu closes with the pointer still outside.
    model.setHoldsOpen(false);
    // The 150 ms run from the release of the hold, not from the moment the pointer left a second
    // earlier.
    scheduler.advance(149ms);
    EXPECT_TRUE(model.isOpen());
    scheduler.advance(1ms);
    EXPECT_FALSE(model.isOpen());
}

TEST_F(ViewModelTest, HoverDelaysFromSettings)
{
    struct Case {
        double delay;
        Duration opensAfter;
    };
    // Negative and NaN delays have to act like zero instead of reaching the scheduler as a
    // duration.
    for (const Case c : {Case{0, 0ms}, Case{-3, 0ms}, Case{std::nan(""), 0ms}, Case{0.5, 500ms}}) {
        // A fresh, closed model for each row. The delay is set after it is built, so the model
        // must read the setting when the hover begins.
        NotchViewModel m(hardware(), settings, center, scheduler);
        settings.setHoverDelay(c.delay);
        m.mouseMoved(Interest::None, onNotch);
        // Even without a wait the open is a task of its own.
        EXPECT_FALSE(m.isOpen());
        scheduler.advance(c.opensAfter);
        EXPECT_TRUE(m.isOpen()) << c.delay;
    }
}

TEST_F(ViewModelTest, HoverWithoutOpenOnHoverOnlyGrows)
{
    settings.setOpenOnHover(false);
    model.mouseMoved(Interest::None, onNotch);
    scheduler.advance(10s);
    EXPECT_FALSE(model.isOpen());
    EXPECT_EQ(model.size(), QSizeF(216, 36));
}

TEST_F(ViewModelTest, LeavingAPeekSchedulesNothing)
{
    center.show(activity(QStringLiteral("p"), 0, LiveActivity::Priority::Alert), true);
    // Keeps the hover from adding an opening task, which would spoil the count below.
    settings.setOpenOnHover(false);
    model.mouseMoved(Interest::None, onNotch);
    model.mouseMoved(Interest::None, farAway);
    EXPECT_EQ(scheduler.pendingCount(), 1u); // only the center's expiry
}

TEST_F(ViewModelTest, AMoveThatChangesNothingNotifiesNobody)
{
    QSignalSpy form(&model, &NotchViewModel::formChanged);
    QSignalSpy hovering(&model, &NotchViewModel::isHoveringChanged);
    model.mouseMoved(Interest::None, farAway);
    model.mouseMoved(Interest::None, QPointF(10, 900));
    EXPECT_EQ(form.count(), 0);
    model.mouseMoved(Interest::None, onNotch);
    // Still inside the notch, so hovering stays true and the signal is not sent a second time.
    model.mouseMoved(Interest::None, onNotch + QPointF(1, 1));
    EXPECT_EQ(hovering.count(), 1);
}

TEST_F(ViewModelTest, TabOnOpening)
{
    visibleTabs({"a", "b"});
    // Ties the activity to tab b, which makes b the tab to open with when no recent choice stands.
    center.setOngoing(activity(QStringLiteral("music"), 0), QStringLiteral("b"), {});
    model.open();
    EXPECT_EQ(model.selectedTab(), u"b");
    model.select(QStringLiteral("a"));
    model.close();
    // At exactly 60 s the user's last tab is still kept. At 61 s, below, it is forgotten and the
    // activity's tab is used.
    scheduler.advance(60s);
    model.open();
    EXPECT_EQ(model.selectedTab(), u"a");
    model.close();
    scheduler.advance(61s);
    model.open();
    EXPECT_EQ(model.selectedTab(), u"b");
    model.close();
    center.removeOngoing(ActivityID(QStringLiteral("music")));
    scheduler.advance(61s);
    model.open();
    // With neither a recent choice nor an activity, home is what remains.
    EXPECT_EQ(model.selectedTab(), u"home");
    model.close();

    // A tab asking for attention wins within 60 s too.
    NotchTab urgent = tab(QStringLiteral("a"));
    urgent.needsAttention = [] { return true; };
    // Adding a tab under an id that exists replaces the earlier one. No time has passed since the
    // notch closed on home, so without the attention flag home would be chosen.
    center.addTab(urgent, [] { return true; });
    model.open();
    EXPECT_EQ(model.selectedTab(), u"a");

    // Opening an open notch chooses nothing.
    model.setSelectedTab(QStringLiteral("b"));
    // Forgets the feedback of the earlier openings, so that only the next call is judged.
    haptics.performed.clear();
    model.open();
    EXPECT_EQ(model.selectedTab(), u"b");
    EXPECT_TRUE(haptics.performed.empty());
}

TEST_F(ViewModelTest, SelectAndCycleStopAtBothEnds)
{
    visibleTabs({"a", "b"});
    model.setSelectedTab(QStringLiteral("a"));
    QSignalSpy slides(&model, &NotchViewModel::slidesForwardChanged);
    model.select(QStringLiteral("b"));
    // The direction follows the tab order home, a, b: from a to b is forward, from b to home is
    // back.
    EXPECT_TRUE(model.slidesForward());
    model.select(QStringLiteral("home"));
    EXPECT_FALSE(model.slidesForward());
    model.select(QStringLiteral("home"));
    // An id that belongs to no tab is ignored, just like the tab already shown.
    model.select(QStringLiteral("nope"));
    EXPECT_EQ(model.selectedTab(), u"home");
    model.cycleTab(-1);
    EXPECT_EQ(model.selectedTab(), u"home");
    // Five steps from home are cut to the last tab instead of wrapping round or being refused.
    model.cycleTab(5);
    EXPECT_EQ(model.selectedTab(), u"b");
    model.cycleTab(1);
    EXPECT_EQ(model.selectedTab(), u"b");

    // A selected tab that went away shows as home.
    center.addTab(tab(QStringLiteral("b")), [] { return false; });
    EXPECT_EQ(model.currentTab(), u"home");
    // Home is already what is shown, so this changes nothing and the hidden b stays stored as the
    // selection.
    model.select(QStringLiteral("home"));
    EXPECT_EQ(model.selectedTab(), u"b");
    // Steps count from the tab that is shown, home, and not from the stored b, so one step forward
    // lands on a.
    model.cycleTab(1);
    EXPECT_EQ(model.selectedTab(), u"a");
    EXPECT_TRUE(model.slidesForward());
}

TEST_F(ViewModelTest, DragsNearAndOverTheNotch)
{
    NotchDropTarget target;
    target.tabID = QStringLiteral("shelf");
    center.setDropTarget(target);
    visibleTabs({"shelf", "other"});

    // 100 below the closed notch's bottom edge. That is near enough to grow by 40 x 8 but not to
    // open.
    model.mouseMoved(Interest::Yes, QPointF(800, 132));
    EXPECT_TRUE(model.isDragNearby());
    EXPECT_EQ(model.size(), QSizeF(240, 40));
    model.mouseMoved(Interest::Yes, onNotch);
    // A drag over the notch opens it without the hover delay: the scheduler has not been advanced.
    EXPECT_TRUE(model.isOpen());
    EXPECT_FALSE(model.isDragNearby());
    EXPECT_EQ(model.selectedTab(), u"shelf");

    // Into an already open notch: no growth, its tab again.
    model.select(QStringLiteral("other"));
    // Leaving first makes the next move an entry again. No time passes, so the notch is still open
    // when the drag comes in, and an interest of Maybe is enough.
    model.mouseMoved(Interest::None, farAway);
    model.mouseMoved(Interest::Maybe, onNotch);
    EXPECT_EQ(model.selectedTab(), u"shelf");
    EXPECT_FALSE(model.isDragNearby());

    // Without a target a drag is a plain hover.
    center.setDropTarget(std::nullopt);
    model.close();
    model.mouseMoved(Interest::None, farAway);
    // The same point and interest that counted as near while there was a target.
    model.mouseMoved(Interest::Yes, QPointF(800, 132));
    EXPECT_FALSE(model.isDragNearby());
}

TEST_F(ViewModelTest, ScrollChangesTheVolumeOrSkips)
{
    const NotchGestures::Sample wheelUp{false, NotchGestures::Phase::None, false, false, 0, 1};
    EXPECT_TRUE(model.scroll(wheelUp));
    // One wheel step is a sixteenth of the range: 0.5 + 0.0625.
    EXPECT_FLOAT_EQ(volume.value, 0.5625f);
    volume.accepts = false;
    // When the volume refuses the change, the scroll is reported as not handled.
    EXPECT_FALSE(model.scroll(wheelUp));
    volume.accepts = true;
    settings.setScrollForVolume(false);
    EXPECT_FALSE(model.scroll(wheelUp));
    settings.setScrollForVolume(true);

    // No track: a swipe does nothing until the next gesture.
    const NotchGestures::Sample swipe{true, NotchGestures::Phase::Began, false, false, -60, 0};
    const NotchGestures::Sample more{true, NotchGestures::Phase::Changed, false, false, -60, 0};
    EXPECT_FALSE(model.scroll(swipe));
    nowPlaying.hasTrack = true;
    // A track has appeared, but this sample continues the gesture that was already skipped. Only a
    // new Began sample, as below, gets a command through.
    EXPECT_FALSE(model.scroll(more));
    EXPECT_TRUE(nowPlaying.commands.empty());
    EXPECT_TRUE(model.scroll(swipe));
    EXPECT_EQ(nowPlaying.commands, std::vector{NowPlayingCommand::PreviousTrack});
    // Only the swipe that led to a command gave feedback; the volume step and the skipped samples
    // gave none.
    EXPECT_EQ(haptics.performed, std::vector{HapticPerformer::Pattern::Generic});

    // A tab that scrolls its own content keeps the scroll.
    center.addTab(tab(QStringLiteral("list"), true), [] { return true; });
    model.open();
    model.setSelectedTab(QStringLiteral("list"));
    // Volume scrolling is on and accepted again here, so an unchanged value can only come from the
    // tab keeping the scroll.
    const float before = volume.value;
    EXPECT_FALSE(model.scroll(wheelUp));
    EXPECT_EQ(volume.value, before);
}
