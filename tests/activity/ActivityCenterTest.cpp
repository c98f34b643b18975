/*
 * Tests ActivityCenter on a manual clock that moves when a test advances it: the transient slot
 * with its queue, the ongoing activities, the tabs and header buttons, and the requests to the
 * notch. The CenterTest fixture builds a center on absent services and a fake announcer, with
 * small readers that turn optional results into plain ids. A table of scripted requests drives the
 * timing test. The other tests count signals, change the answers of conditions between reads, or
 * run expiries by hand.
 */
#include "activity/AbsentServices.h"
#include "activity/ActivityCenter.h"

#include "FakeAnnouncer.h"
#include "ManualScheduler.h"

#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <set>

using namespace tavik;
using namespace std::chrono_literals;
using Priority = LiveActivity::Priority;

namespace {

// An activity without a minimal view cannot become the secondary one, so tests of secondaryOngoing
// have to ask for it.
LiveActivity activity(const QString& id, Priority priority = Priority::Alert, bool minimal = false)
{
    LiveActivity a;
    a.id = ActivityID(id);
    a.priority = priority;
    a.compact.moduleUri = QStringLiteral("Tavik.Test");
    a.compact.typeName = QStringLiteral("Wings");
    if (minimal)
        a.minimal = ViewBuilder{QStringLiteral("Tavik.Test"), QStringLiteral("Dot"), {}};
    return a;
}

NotchTab tab(const QString& id, bool brief = false)
{
    NotchTab t;
    t.id = id;
    t.title = id;
    t.isBrief = brief;
    return t;
}

NotchHeaderButton button(const QString& id, const QString& title = {})
{
    NotchHeaderButton b;
    b.id = id;
    b.title = title;
    return b;
}

// Conditions for entries whose activity or visibility stays fixed; tests that vary it pass a
// lambda over a local flag.
auto always = [] { return true; };
auto never = [] { return false; };

class CenterTest : public ::testing::Test {
protected:
    test::ManualScheduler scheduler;
    test::FakeAnnouncer announcer{&scheduler};
    AbsentNowPlayingService nowPlaying;
    AbsentVolumeMonitor volume;
    AbsentAudioOutputs outputs;
    // Declared after the services, scheduler and announcer it is given, so it is destroyed before
    // them.
    ActivityCenter center{nowPlaying, volume, outputs, scheduler, announcer};
    const MonoTime start = scheduler.now();

    int elapsedMs() const { return int((scheduler.now() - start) / 1ms); }
    // Takes a time since the start of the test and advances by the difference: at 1000,
    // advanceTo(2999) moves the clock by 1999 ms. Calls must come in rising order.
    void advanceTo(int ms) { scheduler.advance(start + std::chrono::milliseconds(ms) - scheduler.now()); }
    // An empty slot reads as an empty string, which matches the "" that a Check uses for nothing.
    QString showing() const
    {
        const auto t = center.transient();
        return t ? t->id.rawValue : QString();
    }
    QString top() const
    {
        const auto t = center.topOngoing();
        return t ? t->id.rawValue : QString();
    }
    QString secondary() const
    {
        const auto t = center.secondaryOngoing();
        return t ? t->id.rawValue : QString();
    }
    static QStringList ids(const QList<NotchTab>& tabs)
    {
        QStringList out;
        for (const NotchTab& t : tabs)
            out << t.id;
        return out;
    }
};

// --- Timing of the transient slot, as a table of scripted requests and the timeline they give.

struct Step {
    int atMs;
    enum Kind { Show, Dismiss } kind;
    const char* id;
    Priority priority = Priority::Alert;
    // Defaults to the id; "" for none.
    const char* announcement = nullptr;
    // A negative value leaves the duration out of the request, so that the center's default
    // applies.
    int durationMs = -1;
};

struct Check {
    int atMs;
    const char* showing; // "" for nothing
};

struct TimingCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<Check> timeline;
    // "<ms> <text>" for every announcement, in order.
    std::vector<std::string> announced;
};

Step show(int at, const char* id, Priority p = Priority::Alert, const char* text = nullptr, int durationMs = -1)
{
    return {at, Step::Show, id, p, text, durationMs};
}
Step dismiss(int at, const char* id) { return {at, Step::Dismiss, id}; }

// Without a given duration a Hud lasts 1500 ms and the other priorities 3000. A pair such as 2999
// and 3000 pins the change to the exact millisecond. In the Hud case "a" has run 1000 ms when "h"
// arrives; "h" ends at 2500, "a" returns for its other 2000 until 4500, and "b" then runs to 7500.
// The limit for returning is 250 ms: pre-empted at 2800 an activity has 200 left and is dropped,
// at 2750 it has 250 and comes back.
const std::vector<TimingCase> timingCases = {
    {"AlertAfterAlertWaitsForTheFirstsThreeSeconds",
        {show(0, "a"), show(1000, "b")},
        {{1000, "a"}, {2999, "a"}, {3000, "b"}, {5999, "b"}, {6000, ""}},
        {"0 a", "3000 b"}},
    {"AlertPreemptsOngoingPriorityRequestWhichReturnsWithItsRemainingTimeUnannounced",
        {show(0, "o", Priority::Ongoing), show(1000, "a")},
        {{1000, "a"}, {3999, "a"}, {4000, "o"}, {5999, "o"}, {6000, ""}},
        {"0 o", "1000 a"}},
    {"HudRequeuesAlertAtTheFrontBeforeEarlierWaiters",
        {show(0, "a"), show(500, "b"), show(1000, "h", Priority::Hud)},
        {{1000, "h"}, {2499, "h"}, {2500, "a"}, {4499, "a"}, {4500, "b"}, {7499, "b"}, {7500, ""}},
        {"0 a", "1000 h", "4500 b"}},
    {"NestedPreemptionsReturnInnermostFirst",
        {show(0, "o", Priority::Ongoing), show(1000, "a"), show(2000, "h", Priority::Hud)},
        {{2000, "h"}, {3500, "a"}, {5499, "a"}, {5500, "o"}, {7499, "o"}, {7500, ""}},
        {"0 o", "1000 a", "2000 h"}},
    {"PreemptedWithLessThanAQuarterSecondLeftIsDropped",
        {show(0, "o", Priority::Ongoing), show(2800, "a")},
        {{2800, "a"}, {5799, "a"}, {5800, ""}},
        {"0 o", "2800 a"}},
    {"PreemptedWithExactlyAQuarterSecondLeftReturns",
        {show(0, "o", Priority::Ongoing), show(2750, "a")},
        {{5749, "a"}, {5750, "o"}, {5999, "o"}, {6000, ""}},
        {"0 o", "2750 a"}},
    {"HudOverAlertWithLittleLeftDropsTheAlert",
        {show(0, "a"), show(2900, "h", Priority::Hud)},
        {{2900, "h"}, {4399, "h"}, {4400, ""}},
        {"0 a", "2900 h"}},
    {"HudReplacesHudWhichNeverReturns",
        {show(0, "h1", Priority::Hud), show(1000, "h2", Priority::Hud)},
        {{1000, "h2"}, {2499, "h2"}, {2500, ""}},
        {"0 h1", "1000 h2"}},
    {"RequestsWaitBehindAHud",
        {show(0, "h", Priority::Hud), show(100, "a")},
        {{1499, "h"}, {1500, "a"}, {4499, "a"}, {4500, ""}},
        {"0 h", "1500 a"}},
    {"EqualOrLowerPriorityWaitsInArrivalOrder",
        {show(0, "a"), show(100, "bg", Priority::Background), show(200, "b")},
        {{3000, "bg"}, {6000, "b"}, {9000, ""}},
        {"0 a", "3000 bg", "6000 b"}},
    {"SameIdSameTextReplacesWithANewDurationAndNoSecondAnnouncement",
        {show(0, "a", Priority::Alert, "Done"), show(2000, "a", Priority::Alert, "Done")},
        {{2000, "a"}, {3000, "a"}, {4999, "a"}, {5000, ""}},
        {"0 Done"}},
    {"SameIdWithANewTextIsAnnounced",
        {show(0, "a", Priority::Alert, "Done"), show(2000, "a", Priority::Alert, "Failed")},
        {{4999, "a"}, {5000, ""}},
        {"0 Done", "2000 Failed"}},
    {"SameIdOfALowerPriorityStillReplaces",
        {show(0, "a", Priority::Alert), show(1000, "a", Priority::Background, "")},
        {{3999, "a"}, {4000, ""}},
        {"0 a"}},
    {"ShowOfAWaitingIdDropsTheWaitingOneAndQueuesAtTheEnd",
        {show(0, "a"), show(100, "b"), show(200, "c"), show(300, "b")},
        {{3000, "c"}, {6000, "b"}, {9000, ""}},
        {"0 a", "3000 c", "6000 b"}},
    {"DismissOfTheShowingIdPresentsTheNextAtOnce",
        {show(0, "a"), show(100, "b"), dismiss(1000, "a")},
        {{1000, "b"}, {3999, "b"}, {4000, ""}},
        {"0 a", "1000 b"}},
    {"DismissOfTheLastClearsTheSlot",
        {show(0, "a"), dismiss(1000, "a")},
        {{999, "a"}, {1000, ""}, {5000, ""}},
        {"0 a"}},
    {"DismissOfAWaitingIdDropsIt",
        {show(0, "a"), show(100, "b"), dismiss(1000, "b"), dismiss(1000, "unknown")},
        {{2999, "a"}, {3000, ""}},
        {"0 a"}},
    {"GivenDurationsOverrideTheDefaults",
        {show(0, "bg", Priority::Background), show(3000, "h", Priority::Hud, nullptr, 500),
            show(3500, "a", Priority::Alert, nullptr, 10000)},
        {{2999, "bg"}, {3000, "h"}, {3499, "h"}, {3500, "a"}, {13499, "a"}, {13500, ""}},
        {"0 bg", "3000 h", "3500 a"}},
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class TransientTiming : public CenterTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(TransientTiming, FollowsTheTimeline)
{
    const TimingCase& c = GetParam();
    // A set sorts the times and drops repeats, so the clock visits each moment once, in order,
    // however the case lists its steps and checks.
    std::set<int> times;
    for (const Step& s : c.steps)
        times.insert(s.atMs);
    for (const Check& k : c.timeline)
        times.insert(k.atMs);

    for (int t : times) {
        // The clock moves before the steps run, so an expiry due at this millisecond has already
        // happened. In the case with given durations "bg" ends at 3000 before "h" is shown, and
        // "h" finds the slot free instead of pre-empting.
        advanceTo(t);
        for (const Step& s : c.steps) {
            if (s.atMs != t)
                continue;
            const QString id = QString::fromUtf8(s.id);
            if (s.kind == Step::Dismiss) {
                center.dismiss(ActivityID(id));
                continue;
            }
            // A null announcement means the id is announced; "" becomes no announcement, as in the
            // case that replaces "a" silently.
            std::optional<QString> text = s.announcement ? QString::fromUtf8(s.announcement) : id;
            if (text->isEmpty())
                text.reset();
            std::optional<Duration> duration;
            if (s.durationMs >= 0)
                duration = std::chrono::milliseconds(s.durationMs);
            center.show(activity(id, s.priority), false, text, duration);
        }
        // Checks follow the steps of the same millisecond: a check at 1000 sees what a show or
        // dismissal at 1000 did.
        for (const Check& k : c.timeline) {
            if (k.atMs == t) {
                EXPECT_EQ(showing(), QString::fromUtf8(k.showing)) << "at " << t << " ms";
            }
        }
    }

    std::vector<std::string> announced;
    for (const auto& a : announcer.announcements) {
        announced.push_back(std::to_string((a.at - start) / 1ms) + " " + a.text.toStdString());
        EXPECT_EQ(a.priority, 50);
    }
    // Comparing the whole list also catches surplus entries, such as a second announcement when a
    // pre-empted activity returns.
    EXPECT_EQ(announced, c.announced);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, TransientTiming, ::testing::ValuesIn(timingCases),
    [](const auto& info) { return std::string(info.param.name); });

// --- Notifications of the transient slot.

TEST_F(CenterTest, TransientNotifiesOnEveryPresentButPeeksOnlyOnChange)
{
    QSignalSpy transient(&center, &ActivityCenter::transientChanged);
    QSignalSpy peeks(&center, &ActivityCenter::transientPeeksChanged);

    // Both shows present something and so signal transientChanged, but the peek flag goes from
    // false to true just once.
    center.show(activity("a"), true);
    center.show(activity("a"), true); // the same activity again
    EXPECT_EQ(transient.count(), 2);
    EXPECT_EQ(peeks.count(), 1);
    EXPECT_TRUE(center.transientPeeks());

    center.show(activity("b", Priority::Hud), true); // pre-empts, still peeking
    EXPECT_EQ(transient.count(), 3);
    EXPECT_EQ(peeks.count(), 1);

    // The fourth signal is the return of "a" when the 1500 ms of "b" end. Both peek, so the flag
    // has not changed.
    scheduler.advance(1500ms); // "a" returns with its remaining time
    EXPECT_EQ(showing(), "a");
    EXPECT_EQ(transient.count(), 4);

    center.dismiss("a");
    EXPECT_EQ(showing(), "");
    EXPECT_FALSE(center.transientPeeks());
    EXPECT_EQ(transient.count(), 5);
    EXPECT_EQ(peeks.count(), 2);

    // Nothing showing: dismissing or expiring changes nothing.
    center.dismiss("a");
    scheduler.advance(10s);
    EXPECT_EQ(transient.count(), 5);
    EXPECT_EQ(peeks.count(), 2);
}

TEST_F(CenterTest, TransientIsReadableAsAGadgetProperty)
{
    // An empty slot must read as an invalid QVariant and a filled one as a plain LiveActivity, not
    // as an optional, so that property readers can reach its fields.
    EXPECT_FALSE(center.property("transient").isValid());
    LiveActivity a = activity("timer.countdown");
    a.wingExtra = 12;
    center.show(a);
    const QVariant value = center.property("transient");
    ASSERT_EQ(value.metaType(), QMetaType::fromType<LiveActivity>());
    const QMetaObject& mo = LiveActivity::staticMetaObject;
    // This points into value, which has to outlive the reads below.
    const void* gadget = value.constData();
    EXPECT_EQ(mo.property(mo.indexOfProperty("id")).readOnGadget(gadget).toString(), "timer.countdown");
    EXPECT_EQ(mo.property(mo.indexOfProperty("wingExtra")).readOnGadget(gadget).toDouble(), 12.0);
    EXPECT_FALSE(mo.property(mo.indexOfProperty("hasDetail")).readOnGadget(gadget).toBool());
}

TEST_F(CenterTest, IsShowingOrQueuedFollowsTheSlotAndTheQueue)
{
    center.show(activity("a"));
    center.show(activity("b"));
    EXPECT_TRUE(center.isShowingOrQueued("a"));
    EXPECT_TRUE(center.isShowingOrQueued("b"));
    // Ids are compared with regard to case.
    EXPECT_FALSE(center.isShowingOrQueued("B"));
    // "a" expires after its 3 s and "b" moves from the queue into the slot.
    scheduler.advance(3s);
    EXPECT_FALSE(center.isShowingOrQueued("a"));
    EXPECT_TRUE(center.isShowingOrQueued("b"));
    center.show(activity("c", Priority::Hud)); // "b" goes back to the queue
    EXPECT_TRUE(center.isShowingOrQueued("b"));
    // "b" is waiting again at this point, so the dismissal takes it out of the queue and nothing
    // follows when "c" ends.
    center.dismiss("b");
    EXPECT_FALSE(center.isShowingOrQueued("b"));
    scheduler.advance(1500ms);
    EXPECT_FALSE(center.isShowingOrQueued("c"));
    EXPECT_EQ(showing(), "");
}

TEST_F(CenterTest, AnObserverThatShowsFromItsHandlerFindsAConsistentSlot)
{
    bool chained = false;
    QObject::connect(&center, &ActivityCenter::transientChanged, [&] {
        // The flag is needed because "a" signals again when it returns after "b"; without it the
        // handler would show "b" a second time.
        if (!chained && showing() == "a") {
            chained = true;
            center.show(activity("b", Priority::Hud));
        }
    });
    // The handler shows "b" while this call is still running. The slot must end up with "b" and
    // its 1500 ms, and the outer call must not put back the state or the timer of "a".
    center.show(activity("a"));
    EXPECT_EQ(showing(), "b");
    scheduler.advance(1500ms); // the heads-up's own expiry, not the alert's
    EXPECT_EQ(showing(), "a");
    // "a" was pre-empted at time zero, so its whole 3 s are left.
    scheduler.advance(3s);
    EXPECT_EQ(showing(), "");
}

TEST_F(CenterTest, AStaleExpiryNeverEndsANewerRequest)
{
    // The scheduled actions stay in late.actions, so the test can run one that has been cancelled,
    // like a wake that was already under way.
    test::LateWakeScheduler late;
    ActivityCenter c(nowPlaying, volume, outputs, late, announcer);
    c.show(activity("a"));
    c.show(activity("a")); // replaces; the first expiry was cancelled
    ASSERT_EQ(late.actions.size(), 2u);
    // This expiry belongs to the replaced request. The id is the same in both, so the center
    // cannot tell a stale wake by the id alone.
    late.actions[0]();
    EXPECT_TRUE(c.isShowingOrQueued("a"));
    late.actions[1]();
    EXPECT_FALSE(c.transient());
    late.actions[1](); // a second wake of an ended request changes nothing
    EXPECT_FALSE(c.transient());
}

TEST_F(CenterTest, AnExpiryAfterTheCenterIsGoneDoesNothing)
{
    auto c = std::make_unique<ActivityCenter>(nowPlaying, volume, outputs, scheduler, announcer);
    c->show(activity("a"));
    c.reset();
    // Destroying the center must cancel its expiry. The fixture's own center has shown nothing, so
    // the count is zero.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    // A leftover action would run here, on the destroyed center.
    scheduler.advance(5s);
}

// --- Readers.

TEST_F(CenterTest, TopOngoingIsTheFirstActiveOfTheHighestPriority)
{
    // The expectations in this part rest on the order Background, Ongoing, Indicator, Alert, Hud,
    // from lowest to highest.
    bool bActive = false;
    center.setOngoing(activity("a", Priority::Ongoing), std::nullopt, always);
    center.setOngoing(activity("b", Priority::Indicator), std::nullopt, [&] { return bActive; });
    center.setOngoing(activity("c", Priority::Indicator), std::nullopt, always);
    center.setOngoing(activity("d", Priority::Indicator), std::nullopt, always);
    // "b" is inactive, and "c" precedes "d" by registration at equal priority; "a" ranks lower
    // although it was registered first.
    EXPECT_EQ(top(), "c");
    bActive = true; // asked again on the next read, with no registration
    EXPECT_EQ(top(), "b");

    // Re-registering keeps the position, so "b" stays ahead of "c" and "d".
    center.setOngoing(activity("b", Priority::Indicator), QStringLiteral("tab"), always);
    EXPECT_EQ(top(), "b");
    ASSERT_EQ(center.ongoing().size(), 4);
    EXPECT_EQ(center.ongoing()[1].activity.id, ActivityID("b"));
    EXPECT_EQ(center.ongoing()[1].tabID, QStringLiteral("tab"));

    center.removeOngoing("b");
    center.removeOngoing("c");
    EXPECT_EQ(top(), "d");
    // Registering "d" again replaces its condition as well, so it turns inactive and "a" is the
    // one left.
    center.setOngoing(activity("d", Priority::Indicator), std::nullopt, never);
    EXPECT_EQ(top(), "a");
}

TEST_F(CenterTest, TransientBelowAnActiveOngoingIsHiddenButStillExpires)
{
    center.setOngoing(activity("battery", Priority::Indicator), std::nullopt, always);
    center.show(activity("low", Priority::Ongoing), true);
    EXPECT_EQ(top(), "battery");
    // "low" asks to peek, but "battery" outranks it and is what the closed notch shows.
    EXPECT_FALSE(center.isPeeking());
    // The time of the hidden transient runs on, so it is gone after the usual 3 s.
    scheduler.advance(3s);
    EXPECT_EQ(showing(), "");

    center.show(activity("equal", Priority::Indicator));
    EXPECT_EQ(top(), "equal"); // a transient of equal priority wins
    center.show(activity("alert", Priority::Alert));
    EXPECT_EQ(top(), "alert");
}

TEST_F(CenterTest, APeekOfTheOngoingTwinGrowsOutOfItsWingsAndIsNeverSecondary)
{
    center.setOngoing(activity("now-playing", Priority::Ongoing, true), std::nullopt, always);
    center.setOngoing(activity("timer", Priority::Ongoing, true), std::nullopt, always);
    EXPECT_EQ(top(), "now-playing");
    EXPECT_EQ(secondary(), "timer");
    EXPECT_FALSE(center.isPeeking());

    // A transient with the id of an ongoing activity: the same thing shown twice, of which the
    // readers must make one.
    center.show(activity("now-playing", Priority::Ongoing, true), false);
    EXPECT_EQ(top(), "now-playing");
    EXPECT_FALSE(center.isPeeking()); // shown in the wings only

    center.show(activity("now-playing", Priority::Ongoing, true), true, QStringLiteral("New track"));
    EXPECT_EQ(top(), "now-playing");
    EXPECT_TRUE(center.isPeeking());
    // The ongoing "now-playing" has a minimal view and was registered before "timer", so it would
    // come second to its own transient if entries with the top id were not skipped.
    EXPECT_EQ(secondary(), "timer");

    center.removeOngoing("timer");
    EXPECT_EQ(secondary(), "");

    // A peeking transient that the closed notch does not show does not peek.
    center.setOngoing(activity("claude", Priority::Alert), std::nullopt, always);
    EXPECT_EQ(top(), "claude");
    EXPECT_FALSE(center.isPeeking());
    // transientPeeks reports what the request asked for, while isPeeking also needs the transient
    // to be the top activity.
    EXPECT_TRUE(center.transientPeeks());
}

TEST_F(CenterTest, OnlyActivitiesWithAMinimalFormAreSecondary)
{
    EXPECT_EQ(secondary(), "");
    center.setOngoing(activity("top", Priority::Alert), std::nullopt, always);
    center.setOngoing(activity("plain", Priority::Indicator), std::nullopt, always);
    EXPECT_EQ(secondary(), "");
    center.setOngoing(activity("off", Priority::Indicator, true), std::nullopt, never);
    center.setOngoing(activity("low", Priority::Background, true), std::nullopt, always);
    center.setOngoing(activity("high", Priority::Ongoing, true), std::nullopt, always);
    center.setOngoing(activity("high2", Priority::Ongoing, true), std::nullopt, always);
    // "plain" ranks higher but has no minimal view, "off" is inactive, and "low" has a lower
    // priority although it was registered earlier. "high" and "high2" tie, and the first
    // registered wins.
    EXPECT_EQ(secondary(), "high");

    // A top activity without a minimal form stays top; it can never be the second one.
    center.removeOngoing("top");
    EXPECT_EQ(top(), "plain");
    EXPECT_EQ(secondary(), "high");
}

TEST_F(CenterTest, VisibleTabsListBriefTabsLastInRegistrationOrder)
{
    center.addTab(tab("brief1", true), always);
    center.addTab(tab("normal1"), always);
    center.addTab(tab("hidden"), never);
    center.addTab(tab("brief2", true), always);
    center.addTab(tab("normal2"), always);
    // The brief tabs move to the end, and within both groups the order of registration holds.
    EXPECT_EQ(ids(center.visibleTabs()), (QStringList{"normal1", "normal2", "brief1", "brief2"}));

    // Replacing keeps the position; a tab that turns brief moves behind the others.
    center.addTab(tab("normal1", true), always);
    // "normal1" keeps its place between "brief1" and "brief2", so as a brief tab it is listed
    // between them.
    EXPECT_EQ(ids(center.visibleTabs()), (QStringList{"normal2", "brief1", "normal1", "brief2"}));
    center.removeTab("brief1");
    center.removeTab("unknown");
    EXPECT_EQ(ids(center.visibleTabs()), (QStringList{"normal2", "normal1", "brief2"}));
}

TEST_F(CenterTest, AttentionTabPrefersTheFirstUrgentVisibleTab)
{
    bool shelfWants = true;
    NotchTab shelf = tab("shelf");
    shelf.needsAttention = [&] { return shelfWants; };
    NotchTab claude = tab("claude");
    claude.needsAttention = always;
    claude.isUrgent = true;
    NotchTab hiddenUrgent = tab("hidden");
    hiddenUrgent.needsAttention = always;
    hiddenUrgent.isUrgent = true;
    NotchTab quiet = tab("quiet"); // no test: never asks

    center.addTab(quiet, always);
    center.addTab(hiddenUrgent, never);
    center.addTab(shelf, always);
    // The hidden tab is urgent and comes earlier, but a tab that is not visible does not count;
    // "quiet" has no condition and so does not ask.
    EXPECT_EQ(center.attentionTab()->id, "shelf");
    center.addTab(claude, always);
    // Urgency outweighs registration order: "shelf" still asks and was added first.
    EXPECT_EQ(center.attentionTab()->id, "claude");
    center.removeTab("claude");
    shelfWants = false;
    EXPECT_FALSE(center.attentionTab());
}

TEST_F(CenterTest, OngoingTabSkipsActivitiesWhoseTabIsNotVisible)
{
    bool claudeVisible = false;
    center.addTab(tab("timer"), always);
    center.addTab(tab("claude"), [&] { return claudeVisible; });
    center.setOngoing(activity("untabbed", Priority::Hud), std::nullopt, always);
    center.setOngoing(activity("inactive", Priority::Alert), QStringLiteral("timer"), never);
    center.setOngoing(activity("claude", Priority::Alert), QStringLiteral("claude"), always);
    center.setOngoing(activity("timer1", Priority::Ongoing), QStringLiteral("timer"), always);
    center.setOngoing(activity("timer2", Priority::Ongoing), QStringLiteral("claude"), always);
    // "untabbed" has the highest priority but names no tab, "inactive" fails its condition, and
    // the tab of "claude" is hidden. That leaves "timer1", which comes before "timer2".
    EXPECT_EQ(center.ongoingTab()->id, "timer");
    claudeVisible = true;
    // With its tab visible the Alert activity "claude" now outranks the timers.
    EXPECT_EQ(center.ongoingTab()->id, "claude");

    center.removeOngoing("claude");
    center.removeOngoing("timer1");
    EXPECT_EQ(center.ongoingTab()->id, "claude"); // "timer2" names "claude"
    center.removeTab("claude");
    // "timer2" is still active, but the tab it names has been removed.
    EXPECT_FALSE(center.ongoingTab());
}

TEST_F(CenterTest, VisibleHeaderButtonsKeepRegistrationOrder)
{
    bool awakeVisible = true;
    center.addHeaderButton(button("keep-awake", "Keep Awake"), [&] { return awakeVisible; });
    center.addHeaderButton(button("mute"), always);
    center.addHeaderButton(button("hidden"), never);
    // Replaces the first entry: the new title must appear in the old position, ahead of "mute".
    center.addHeaderButton(button("keep-awake", "Stay Awake"), [&] { return awakeVisible; });
    QStringList seen;
    for (const NotchHeaderButton& b : center.visibleHeaderButtons())
        seen << b.id + ":" + b.title;
    EXPECT_EQ(seen, (QStringList{"keep-awake:Stay Awake", "mute:"}));
    awakeVisible = false;
    ASSERT_EQ(center.visibleHeaderButtons().size(), 1);
    EXPECT_EQ(center.visibleHeaderButtons()[0].id, "mute");
}

TEST_F(CenterTest, ReadersAskTheTestsOnEveryRead)
{
    int asked = 0;
    // The comma expression counts the call and then answers true.
    center.setOngoing(activity("a", Priority::Ongoing), std::nullopt, [&] { return ++asked, true; });
    center.addTab(tab("t"), [&] { return ++asked, true; });
    center.topOngoing();
    center.topOngoing();
    // Two reads give two calls, so the answer is not kept between reads. The tab's condition is
    // not asked here; it accounts for the two calls that bring the total to 4.
    EXPECT_EQ(asked, 2);
    center.visibleTabs();
    center.visibleTabs();
    EXPECT_EQ(asked, 4);
}

TEST_F(CenterTest, ATestThatChangesTheRegistryWhileAskedDoesNotBreakTheRead)
{
    // The condition removes its own entry and adds another while a read is going through them, so
    // the read has to work on a copy of the list and of the function being called.
    center.setOngoing(activity("a", Priority::Ongoing), std::nullopt, [&] {
        center.removeOngoing("a");
        center.setOngoing(activity("late", Priority::Hud), std::nullopt, always);
        return true;
    });
    center.setOngoing(activity("b", Priority::Alert), std::nullopt, always);
    // The first read judges the entries as they were when it began: "b" outranks "a", and "late"
    // is not considered yet.
    EXPECT_EQ(top(), "b");
    // Now "a" is gone and "late", a Hud, is the highest.
    EXPECT_EQ(top(), "late");
}

TEST_F(CenterTest, EachRegistrationIsOneChangeAndRemovingNothingIsNone)
{
    QSignalSpy ongoing(&center, &ActivityCenter::ongoingChanged);
    QSignalSpy tabs(&center, &ActivityCenter::tabEntriesChanged);
    QSignalSpy buttons(&center, &ActivityCenter::headerButtonEntriesChanged);

    center.setOngoing(activity("a"), std::nullopt, always);
    center.setOngoing(activity("a"), std::nullopt, always);
    center.removeOngoing("missing");
    center.removeOngoing("a");
    // Two registrations and one removal. Registering an equal activity again still signals;
    // removing a missing one does not.
    EXPECT_EQ(ongoing.count(), 3);

    center.addTab(tab("t"), always);
    center.removeTab("missing");
    center.removeTab("t");
    EXPECT_EQ(tabs.count(), 2);

    center.addHeaderButton(button("b"), always);
    center.addHeaderButton(button("b"), always);
    EXPECT_EQ(buttons.count(), 2);
    EXPECT_EQ(center.headerButtonEntries().size(), 1);
}

// --- What the center holds and the requests to the notch.

TEST_F(CenterTest, StartsWithTheDefaultsAndHoldsItsServices)
{
    EXPECT_EQ(center.hudDuration(), 1500ms);
    EXPECT_EQ(center.alertDuration(), 3s);
    EXPECT_TRUE(center.hasVisibleNotch());
    EXPECT_FALSE(center.dropTarget());
    EXPECT_EQ(center.nowPlaying(), &nowPlaying);
    EXPECT_EQ(center.volume(), &volume);
    EXPECT_EQ(center.audioOutputs(), &outputs);
    ASSERT_NE(center.undo(), nullptr);
    EXPECT_EQ(center.undo()->duration(), 8s);
    EXPECT_FALSE(center.undo()->offer());

    center.setHasVisibleNotch(false);
    EXPECT_FALSE(center.hasVisibleNotch());
}

TEST_F(CenterTest, OpenAndCloseRequestsDoNothingUntilInstalled)
{
    // With no callback installed these calls must return quietly, since invoking an empty
    // std::function would throw.
    center.onOpenRequest(QStringLiteral("shelf"));
    center.onCloseRequest();

    std::vector<std::pair<QString, bool>> opened;
    int closed = 0;
    center.setOnOpenRequest([&](const QString& tabID, bool focus) { opened.emplace_back(tabID, focus); });
    center.setOnCloseRequest([&] { ++closed; });
    center.onOpenRequest(QStringLiteral("clipboard"), true);
    center.onOpenRequest(QStringLiteral("calendar"));
    center.onCloseRequest();
    // The second pair shows that focus is false when the caller leaves it out.
    EXPECT_EQ(opened, (std::vector<std::pair<QString, bool>>{{"clipboard", true}, {"calendar", false}}));
    EXPECT_EQ(closed, 1);
}

TEST_F(CenterTest, ADropTargetReplacesThePreviousOneAndCanBeCleared)
{
    NotchDropTarget shelf;
    shelf.tabID = QStringLiteral("shelf");
    shelf.interest = [](const QStringList& types) {
        return types.contains(QStringLiteral("text/uri-list")) ? NotchDropTarget::Interest::Yes
                                                               : NotchDropTarget::Interest::None;
    };
    center.setDropTarget(shelf);
    // The copy keeps the interest callback, so the Yes below shows that the stored target still
    // carries a working one.
    NotchDropTarget other = shelf;
    other.tabID = QStringLiteral("other");
    center.setDropTarget(other);
    ASSERT_TRUE(center.dropTarget());
    EXPECT_EQ(center.dropTarget()->tabID, "other");
    EXPECT_EQ(center.dropTarget()->interest({QStringLiteral("text/uri-list")}), NotchDropTarget::Interest::Yes);
    center.setDropTarget(std::nullopt);
    EXPECT_FALSE(center.dropTarget());
}

} // namespace
