/*
 * Checks the logic behind the open notch without any QML: how tabs, selection, alerts, media and
 * undo offers turn into the rows, insets and flags that a view reads. The fixture tests attach a
 * state to the view model of an ExpandedWorld, change that world and read what the state exposes.
 * Changes that send a signal reach the state by themselves. A condition held in a callback changes
 * silently, so a test calls refresh() or causes another change before it reads. Two plain tests
 * cover the header's width arithmetic and the clock texts.
 */
#include "notch/expanded/NotchExpandedState.h"
#include "notch/expanded/NotchClockText.h"
#include "notch/expanded/UndoBarModel.h"

#include "ExpandedFakes.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace tavik;
using test::ExpandedWorld;
using test::makeActivity;
using test::makeTab;
using Priority = LiveActivity::Priority;

namespace {

QStringList itemIDs(const NotchTabItems& items)
{
    QStringList ids;
    for (const NotchTabItem& item : items.items())
        ids << item.id;
    return ids;
}

QVariant role(const QAbstractItemModel& m, int row, int role)
{
    return m.data(m.index(row, 0), role);
}

} // namespace

TEST(NotchHeaderMetrics, SidesAndLeftCountFollowTheNotchWidth)
{
    struct Case {
        double width;
        double side;
        int count;
    };
    // The rows fit side = floor((528 - width) / 2 - 36), which may go negative, and count =
    // floor((side - 4) / 30), never below 1. For 300: 114 - 36 = 78, and 74 / 30 gives 2.
    const Case cases[] = {
        {185, 135, 4}, // floor(343 * 0.5 - 36)
        {200, 128, 4},
        {300, 78, 2},
        {330, 63, 1}, // (63 - 4) / 30 is below 2
        {400, 28, 1},
        {528, -36, 1}, // no room at all: still one button
        {1000, -272, 1},
    };
    for (const Case& c : cases) {
        const auto m = NotchHeaderMetrics::forNotchWidth(c.width);
        EXPECT_EQ(m.sideWidth, c.side) << c.width;
        EXPECT_EQ(m.perSideCount, c.count) << c.width;
    }
    // A NaN width must still end at one button. Converting NaN to an integer is undefined in C++,
    // so the count can't be taken straight from the division.
    EXPECT_EQ(NotchHeaderMetrics::forNotchWidth(std::nan("")).perSideCount, 1);
}

class ExpandedStateTest : public ::testing::Test {
protected:
    // The world comes first so that it outlives the state, which holds on to its view model from
    // SetUp on.
    ExpandedWorld world;
    NotchExpandedState state;
    // Each tester rechecks the item model's rules whenever it signals a change, and aborts the run
    // on a violation. They attach before SetUp, so the rows that arrive with the view model are
    // checked too.
    QAbstractItemModelTester tabsTester{state.tabItems(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester buttonsTester{state.headerButtons(), QAbstractItemModelTester::FailureReportingMode::Fatal};

    void SetUp() override { state.setViewModel(&world.model); }
};

TEST_F(ExpandedStateTest, HomeAloneShowsTheAppName)
{
    // Home is a row that nobody registers. One visible registered tab is enough to end
    // homeIsAlone().
    EXPECT_EQ(itemIDs(*state.tabItems()), QStringList{"home"});
    EXPECT_TRUE(state.homeIsAlone());
    EXPECT_EQ(state.appName(), "Tavik");
    EXPECT_EQ(state.currentTab(), "home");
    EXPECT_TRUE(state.onHome());

    world.center.addTab(makeTab("a"), {});
    EXPECT_FALSE(state.homeIsAlone());
    EXPECT_EQ(role(*state.tabItems(), 0, NotchTabItems::TitleRole), "Home");
    EXPECT_EQ(role(*state.tabItems(), 0, NotchTabItems::SymbolRole), "house.fill");
}

TEST_F(ExpandedStateTest, TabRowIsHomeThenVisibleTabsWithBriefOnesLast)
{
    bool showB = true;
    // Registered first but expected last: brief tabs go behind the others, which keep their order
    // of registration.
    world.center.addTab(makeTab("brief", false, true), {});
    world.center.addTab(makeTab("a"), {});
    world.center.addTab(makeTab("b"), [&] { return showB; });
    world.center.addTab(makeTab("c"), {});
    EXPECT_EQ(itemIDs(*state.tabItems()), (QStringList{"home", "a", "b", "c", "brief"}));

    // Flipping the captured flag tells nobody, so the row for b stays until refresh() asks the
    // visibility callbacks again.
    showB = false;
    state.refresh();
    EXPECT_EQ(itemIDs(*state.tabItems()), (QStringList{"home", "a", "c", "brief"}));
}

TEST_F(ExpandedStateTest, SelectionFollowsTheModelAndAHiddenTabShowsHome)
{
    bool visible = true;
    world.center.addTab(makeTab("a"), [&] { return visible; });
    world.center.addTab(makeTab("b"), {});
    // Views read the rows while the change is delivered.
    QStringList selectedWhenNotified;
    QObject::connect(state.tabItems(), &QAbstractItemModel::dataChanged, [&](const QModelIndex& index) {
        // Adds an id only if the notified row reads as selected at that very moment. Exactly {"b"}
        // therefore means that b was already updated when its signal came, and that no stale
        // selection was read on the way.
        if (index.data(NotchTabItems::SelectedRole).toBool())
            selectedWhenNotified << index.data(NotchTabItems::IdRole).toString();
    });
    state.select("b");
    EXPECT_EQ(selectedWhenNotified, QStringList{"b"});
    EXPECT_EQ(world.model.selectedTab(), "b");
    EXPECT_EQ(state.currentTab(), "b");
    EXPECT_EQ(role(*state.tabItems(), 2, NotchTabItems::SelectedRole), true);
    EXPECT_EQ(role(*state.tabItems(), 0, NotchTabItems::SelectedRole), false);

    state.select("a");
    visible = false;
    state.refresh();
    // The model keeps the stored choice while the state falls back to Home, so the two differ on
    // purpose here. Code that needs the page on show must ask currentTab(), not selectedTab().
    EXPECT_EQ(world.model.selectedTab(), "a");
    EXPECT_EQ(state.currentTab(), "home");
    EXPECT_TRUE(state.onHome());
    EXPECT_EQ(role(*state.tabItems(), 0, NotchTabItems::SelectedRole), true);
    // The inset is that of Home, which doesn't scroll, and so follows the fallback too.
    EXPECT_EQ(state.bottomInset(), 10);
}

TEST_F(ExpandedStateTest, AttentionIsAskedAgainAndNamedInTheLabel)
{
    bool attention = false;
    NotchTab t = makeTab("a");
    t.needsAttention = [&] { return attention; };
    world.center.addTab(t, {});
    EXPECT_EQ(role(*state.tabItems(), 1, NotchTabItems::AccessibleNameRole), "A");

    // needsAttention is a callback without a change signal; the selection that follows is what
    // makes the state ask it again.
    attention = true;
    state.select("a");
    EXPECT_EQ(role(*state.tabItems(), 1, NotchTabItems::NeedsAttentionRole), true);
    EXPECT_EQ(role(*state.tabItems(), 1, NotchTabItems::AccessibleNameRole), "A, needs attention");
    // Also while selected.
    EXPECT_EQ(role(*state.tabItems(), 1, NotchTabItems::SelectedRole), true);
}

TEST_F(ExpandedStateTest, InsetsDependOnWhetherTheCurrentTabScrolls)
{
    NotchTab scrolling = makeTab("s", true);
    scrolling.footer = [] { return std::optional(ViewBuilder{"Tavik.TestViews", "TestDot", {}}); };
    world.center.addTab(scrolling, {});
    world.center.addTab(makeTab("plain"), {});

    // Bottom and undo insets add up to 12 in each case: 0 + 12 for a scrolling tab, 10 + 2 for the
    // others. A change to one of them has to keep the other in step.
    struct Case {
        const char* tab;
        bool scrolls;
        double bottom, footer, undo;
    };
    for (const Case& c : {Case{"s", true, 0, 7, 12}, Case{"plain", false, 10, 0, 2}, Case{"home", false, 10, 0, 2}}) {
        state.select(c.tab);
        EXPECT_EQ(state.scrolls(), c.scrolls) << c.tab;
        EXPECT_EQ(state.bottomInset(), c.bottom) << c.tab;
        EXPECT_EQ(state.footerBottomInset(), c.footer) << c.tab;
        EXPECT_EQ(state.undoBottomInset(), c.undo) << c.tab;
    }
    state.select("s");
    EXPECT_TRUE(state.hasFooter());
    EXPECT_EQ(state.footer().typeName, "TestDot");
    state.select("plain");
    EXPECT_FALSE(state.hasFooter());
}

TEST_F(ExpandedStateTest, AlertAndHeadsUpTakeTheHeaderAnIndicatorDoesNot)
{
    QSignalSpy changed(&state, &NotchExpandedState::changed);
    // The indicator is never dismissed in this test. It is still active when the last alert goes,
    // so the final alertShowing() check also covers falling back to it.
    world.center.show(makeActivity("battery", Priority::Indicator));
    EXPECT_FALSE(state.alertShowing());

    for (Priority p : {Priority::Alert, Priority::Hud}) {
        // Both rounds use the same id, and each ends with a dismissal, so each priority is tried
        // without the other one being active.
        world.center.show(makeActivity("volume", p, 12));
        ASSERT_TRUE(state.alertShowing());
        EXPECT_EQ(state.alertID(), "volume");
        EXPECT_EQ(state.alertCompact().typeName, "TestWings");
        const CompactLayout layout = state.alertLayout();
        EXPECT_EQ(layout.notchWidth, 185);
        // The activity's wingExtra of 12 is added to 32, the same figure as the closed notch's
        // height, which gives 44.
        EXPECT_EQ(layout.wingWidth, 12 + 32);
        EXPECT_EQ(layout.height, 32);
        world.center.dismiss(ActivityID("volume"));
    }
    EXPECT_FALSE(state.alertShowing());
    EXPECT_GT(changed.count(), 0);
}

TEST_F(ExpandedStateTest, HomeTextsAndPlayer)
{
    EXPECT_EQ(state.emptyTitle(), "Nothing playing");
    EXPECT_EQ(state.emptySubtitle(), "Play something in any app");
    EXPECT_FALSE(state.showsPlayer());

    // Without a reason the subtitle is the general hint; a reason replaces it. The fake doesn't
    // signal, so the test emits the change after setting the field.
    world.nowPlaying.reason = QStringLiteral("No player is running");
    Q_EMIT world.nowPlaying.unavailableReasonChanged();
    EXPECT_EQ(state.emptySubtitle(), "No player is running");

    world.nowPlaying.hasTrack = true;
    Q_EMIT world.nowPlaying.infoChanged();
    EXPECT_TRUE(state.showsPlayer());
    world.center.addTab(makeTab("a"), {});
    // The track is still there: leaving Home alone is enough to hide the player.
    state.select("a");
    EXPECT_FALSE(state.showsPlayer());
}

TEST_F(ExpandedStateTest, BackdropOnlyOnHomeWithATrackAndArtwork)
{
    QImage art(4, 4, QImage::Format_ARGB32);
    art.fill(Qt::red);
    world.nowPlaying.artwork = art;
    Q_EMIT world.nowPlaying.ambientArtworkChanged();
    EXPECT_FALSE(state.showsBackdrop()); // no track

    world.nowPlaying.hasTrack = true;
    Q_EMIT world.nowPlaying.infoChanged();
    EXPECT_TRUE(state.showsBackdrop());
    // Equal cache keys mean that both images share the same contents, so the artwork is handed on
    // without being converted or repainted.
    EXPECT_EQ(state.backdrop().cacheKey(), art.cacheKey());

    // Either setting alone must remove the backdrop, so contrast is switched back before
    // transparency is tried. The image itself also becomes null, not just the flag.
    state.setIncreaseContrast(true);
    EXPECT_FALSE(state.showsBackdrop());
    state.setIncreaseContrast(false);
    state.setReduceTransparency(true);
    EXPECT_FALSE(state.showsBackdrop());
    EXPECT_TRUE(state.backdrop().isNull());
    state.setReduceTransparency(false);

    world.center.addTab(makeTab("a"), {});
    state.select("a");
    EXPECT_FALSE(state.showsBackdrop());
}

TEST_F(ExpandedStateTest, UndoBarShowsOnItsOwnTabAndUndoes)
{
    world.center.addTab(makeTab("clipboard"), {});
    int undone = 0, finished = 0;
    UndoBarModel* bar = state.undoBar();
    world.center.undo()->makeOffer("Pinned item deleted", "clipboard", [&] { ++undone; }, [&] { ++finished; });
    EXPECT_FALSE(bar->shown()); // Home is current
    // While the bar is hidden, undo() refuses and leaves the offer in place, so a shortcut pressed
    // on another tab can't use it up.
    EXPECT_FALSE(bar->undo());
    EXPECT_TRUE(world.center.undo()->offer().has_value());

    state.select("clipboard");
    ASSERT_TRUE(bar->shown());
    EXPECT_EQ(bar->title(), "Pinned item deleted");
    EXPECT_EQ(bar->offerID(), world.center.undo()->offer()->id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(bar->toolTip(), "Undo (Ctrl+Z)");

    EXPECT_TRUE(bar->undo());
    EXPECT_EQ(undone, 1);
    // Undoing runs only the first callback and takes the offer away; the second one must not run
    // as well.
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(bar->shown());
    EXPECT_FALSE(world.center.undo()->offer().has_value());
}

TEST_F(ExpandedStateTest, AHiddenTabsUndoOfferStaysHidden)
{
    bool visible = true;
    world.center.addTab(makeTab("shelf"), [&] { return visible; });
    state.select("shelf");
    world.center.undo()->makeOffer("Shelf cleared", "shelf", [] {}, [] {});
    EXPECT_TRUE(state.undoBar()->shown());
    // The stored selection is still "shelf", as in the hidden tab test above. The bar has to go by
    // the tab on show, which is now Home.
    visible = false;
    state.refresh();
    EXPECT_FALSE(state.undoBar()->shown());
}

TEST_F(ExpandedStateTest, SettingsButtonAsksTheModelAndUnchangedRefreshIsSilent)
{
    int opened = 0;
    world.model.openSettings = [&] { ++opened; };
    state.openSettings();
    EXPECT_EQ(opened, 1);

    world.center.addTab(makeTab("a"), {});
    // The spies start after the first registration, so they count only what the refresh and the
    // repeated registration cause. A needless reset would make views rebuild their rows.
    QSignalSpy changed(&state, &NotchExpandedState::changed);
    QSignalSpy reset(state.tabItems(), &QAbstractItemModel::modelReset);
    state.refresh();
    world.center.addTab(makeTab("a"), {}); // the same registration again
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(reset.count(), 0);
}

TEST(NotchClockText, WeekdayMonthAndDayThenHourAndMinuteInTheLocale)
{
    const QDateTime t(QDate(2026, 12, 18), QTime(21, 5, 42));
    struct Case {
        QLocale locale;
        const char* date;
        const char* time;
    };
    // Locale decides the order and punctuation of the date and the 12 or 24 hour clock; the
    // capitals are the same for all three.
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "FRIDAY, DECEMBER 18", "9:05\u202fPM"},
        {QLocale(QLocale::German, QLocale::Germany), "FREITAG, 18. DEZEMBER", "21:05"},
        {QLocale::c(), "FRIDAY, 18 DECEMBER", "21:05"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NotchClockText::dateText(t, c.locale), QString::fromUtf8(c.date)) << c.locale.name().toStdString();
        const QString time = NotchClockText::timeText(t, c.locale);
        // Some locale data writes a narrow space before the marker, some a plain one.
        EXPECT_EQ(QString(time).replace(QChar(0x202f), ' '), QString::fromUtf8(c.time).replace(QChar(0x202f), ' ')) << c.locale.name().toStdString();
    }
    // At 21:05:42 there are 60 - 42 = 18 seconds left, or 18000 ms.
    EXPECT_EQ(NotchClockText::msecsToNextMinute(t), 18000);
}
