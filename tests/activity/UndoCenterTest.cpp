/*
 * Tests the life of a pending undo offer, which ends by being taken, timing out, being replaced,
 * being withdrawn or going down with its center. Nearly every test drives a manual clock through
 * the shared fixture and counts which callback ran for which title. The rule behind them is that
 * an offer runs its finish callback at most once, and not at all once it is taken or the center is
 * destroyed.
 */
#include "activity/UndoCenter.h"

#include "FakeAnnouncer.h"
#include "ManualScheduler.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavik;
using namespace std::chrono_literals;

namespace {

// The center is built from the scheduler and the announcer, so it is declared after them; members
// are destroyed in reverse order, so it also goes before them.
class UndoTest : public ::testing::Test {
protected:
    test::ManualScheduler scheduler;
    test::FakeAnnouncer announcer{&scheduler};
    std::unique_ptr<UndoCenter> undo = std::make_unique<UndoCenter>(scheduler, announcer);

    // Counts of the callbacks each offer ran, by title.
    std::map<QString, int> undone, finished;

    // Counts are kept by title, so two offers with the same title add to one count. Reading a
    // title that never ran inserts it with 0.
    void offer(const QString& title, const QString& tab = QStringLiteral("clipboard"))
    {
        undo->makeOffer(title, tab, [this, title] { ++undone[title]; }, [this, title] { ++finished[title]; });
    }
};

TEST_F(UndoTest, UndoWithinTheTimeRunsOnlyUndo)
{
    QSignalSpy changed(undo.get(), &UndoCenter::offerChanged);
    offer("Pinned item deleted");
    ASSERT_TRUE(undo->offer());
    EXPECT_EQ(undo->offer()->tabID, "clipboard");
    scheduler.advance(7s);
    // Taking hands the offer to the caller, who runs undo; the center does not call it. At 7 s it
    // is still inside the 8 s window.
    std::optional<UndoOffer> taken = undo->takeOffer();
    ASSERT_TRUE(taken);
    taken->undo();
    scheduler.advance(10s);
    EXPECT_EQ(undone["Pinned item deleted"], 1);
    EXPECT_EQ(finished["Pinned item deleted"], 0);
    EXPECT_FALSE(undo->offer());
    EXPECT_FALSE(undo->takeOffer());
    // One signal for making the offer and one for taking it; the later 10 s and the empty second
    // take add none.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(UndoTest, AnOfferLeftAloneIsFinishedOnceAfterEightSeconds)
{
    offer("Shelf cleared", "shelf");
    scheduler.advance(7999ms);
    EXPECT_TRUE(undo->offer());
    EXPECT_EQ(finished["Shelf cleared"], 0);
    scheduler.advance(1ms);
    EXPECT_EQ(finished["Shelf cleared"], 1);
    EXPECT_FALSE(undo->offer());
    EXPECT_FALSE(undo->takeOffer());
    scheduler.advance(60s);
    EXPECT_EQ(finished["Shelf cleared"], 1);
    EXPECT_EQ(undone["Shelf cleared"], 0);
}

TEST_F(UndoTest, ASecondOfferFinishesTheFirstAndGetsItsOwnFullTime)
{
    offer("first");
    scheduler.advance(3s);
    offer("second");
    // The replaced offer is finished within the second makeOffer call, without waiting for its own
    // time.
    EXPECT_EQ(finished["first"], 1);
    EXPECT_EQ(undo->offer()->title, "second");
    // Made at 3 s, the second offer runs out at 11 s. This step stops at 10.999 s, past the 8 s at
    // which the first would have ended.
    scheduler.advance(7999ms);
    EXPECT_EQ(finished["second"], 0);
    scheduler.advance(1ms);
    EXPECT_EQ(finished["second"], 1);
    EXPECT_EQ(finished["first"], 1);
}

TEST_F(UndoTest, OffersWithTheSameTitleAreDifferentAndAStaleExpiryFinishesNeither)
{
    // The clock here stands still; the kept actions are run by hand to stand for wake-ups that
    // cancelling came too late to stop.
    test::LateWakeScheduler late;
    UndoCenter center(late, announcer);
    int finishedFirst = 0, finishedSecond = 0;
    center.makeOffer("Timer reset", "timer", {}, [&] { ++finishedFirst; });
    // Copied, because the next makeOffer replaces the offer it is read from.
    const QUuid firstID = center.offer()->id;
    center.makeOffer("Timer reset", "timer", {}, [&] { ++finishedSecond; });
    EXPECT_NE(center.offer()->id, firstID);
    EXPECT_EQ(finishedFirst, 1);

    ASSERT_EQ(late.actions.size(), 2u);
    late.actions[0](); // the first offer's wake-up, already under way when it was replaced
    EXPECT_TRUE(center.offer());
    EXPECT_EQ(finishedSecond, 0);
    late.actions[1]();
    EXPECT_EQ(finishedSecond, 1);
    EXPECT_FALSE(center.offer());
}

TEST_F(UndoTest, WithdrawFinishesOnlyTheNamedTabsOffer)
{
    undo->withdraw("shelf"); // nothing pending: nothing happens
    offer("Pinned item deleted", "clipboard");
    undo->withdraw("shelf");
    // Tab IDs are compared with case, so this one does not match.
    undo->withdraw("Clipboard");
    EXPECT_TRUE(undo->offer());
    EXPECT_EQ(finished["Pinned item deleted"], 0);
    undo->withdraw("clipboard");
    EXPECT_FALSE(undo->offer());
    EXPECT_EQ(finished["Pinned item deleted"], 1);
    // Runs past the 8 s limit to show that a withdrawn offer is not finished a second time.
    scheduler.advance(10s);
    EXPECT_EQ(finished["Pinned item deleted"], 1);
    EXPECT_EQ(undone["Pinned item deleted"], 0);
}

TEST_F(UndoTest, EveryOfferIsAnnouncedWithItsTitleAtMediumPriority)
{
    offer("Pinned item deleted");
    offer("Pinned item deleted");
    ASSERT_EQ(announcer.announcements.size(), 2u);
    for (const auto& a : announcer.announcements) {
        EXPECT_EQ(a.text, "Pinned item deleted. Undo available.");
        EXPECT_EQ(a.priority, 50);
    }
}

TEST_F(UndoTest, TearingDownWithAnOfferPendingRunsNeitherCallback)
{
    offer("Shelf cleared");
    undo.reset();
    // Destroying the center has to cancel its task, since a wake-up left in the scheduler would
    // run against a center that is gone.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    scheduler.advance(10s);
    EXPECT_EQ(finished["Shelf cleared"], 0);
    EXPECT_EQ(undone["Shelf cleared"], 0);
}

TEST_F(UndoTest, AnOfferMadeByAFinishIsFinishedInTurnNotLost)
{
    // Making "newest" finishes "outer", whose callback makes "inner" in the middle of that call.
    // "inner" must be finished as well before "newest" takes the place.
    undo->makeOffer("outer", "shelf", {}, [this] { offer("inner"); });
    offer("newest");
    EXPECT_EQ(finished["inner"], 1);
    EXPECT_EQ(undo->offer()->title, "newest");
}

TEST_F(UndoTest, TheOfferIsReadableAsAGadgetProperty)
{
    // With nothing pending the property reads as an invalid variant, not as an offer with empty
    // fields.
    EXPECT_FALSE(undo->property("offer").isValid());
    offer("Shelf cleared", "shelf");
    const QVariant value = undo->property("offer");
    // Checked first, because value() on a variant of another type could return a default offer.
    ASSERT_EQ(value.metaType(), QMetaType::fromType<UndoOffer>());
    EXPECT_EQ(value.value<UndoOffer>().tabID, "shelf");
    EXPECT_EQ(value.value<UndoOffer>().title, "Shelf cleared");
}

} // namespace
