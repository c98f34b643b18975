/*
 * Checks how NotchRootState turns the state of a NotchViewModel into a size, radii, shadow, rim
 * and rows of content. A test changes the model, the activity centre or the fake scheduler, lets
 * the state take the change in with refreshNow(), and then moves time with advance(). Targets such
 * as size() change at the refresh, while shown values such as currentWidth() only move with the
 * frames. Between those two calls a test can therefore see which animation was chosen before
 * anything has moved.
 */
#include "notch/views/NotchRootState.h"

#include "NotchViewsFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavik;
using Form = NotchForm;
using Kind = NotchAnimation::Kind;
using Priority = LiveActivity::Priority;
using Roles = NotchContentLayers;

namespace {

// Joins the model fixture to a NotchRootState that no view drives, so time passes only when a test
// calls advance(). An item model tester watches the rows throughout.
class RootStateTest : public ::testing::Test, protected test::NotchViewsFixture {
protected:
    RootStateTest() { attach(); }

    void attach()
    {
        // The tester watches the rows of the state replaced on the next line, so it goes first.
        tester.reset();
        state = std::make_unique<NotchRootState>();
        // In Fatal mode a wrong row signal or index ends the run at the faulty change, instead of
        // showing up later as a puzzling row list.
        tester = std::make_unique<QAbstractItemModelTester>(state->layers(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        state->setAnimationNamespace(&animationNamespace);
        state->setContainerWidth(588);
        // The view model comes last, so the container width and the namespace are already in place
        // when the first state is worked out.
        state->setViewModel(model.get());
    }

    // Takes in the changes, as the main loop would once free.
    void sync() { state->refreshNow(); }

    // Takes in the changes and runs the frames at 60 a second until everything has arrived.
    void settle()
    {
        sync();
        // At most 600 frames, or ten seconds. The loop ends early once everything has arrived, and
        // the assertion below catches a motion that does not end.
        for (int i = 0; i < 600 && state->isAnimating(); ++i)
            state->advance(1.0 / 60);
        // An ASSERT in a helper returns from the helper only; the calling test carries on after
        // the failure.
        ASSERT_FALSE(state->isAnimating());
    }

    QVariant layer(int row, int role) const { return state->layers()->data(state->layers()->index(row), role); }
    // The row keys in model order. Tests compare the whole list, so a row left behind or out of
    // order fails as well.
    QStringList keys() const
    {
        QStringList k;
        for (int i = 0; i < state->layers()->rowCount(); ++i)
            k << layer(i, Roles::KeyRole).toString();
        return k;
    }

    // Declared before the state, which holds its address: members are destroyed in reverse order,
    // so the tester goes first, then the state, then this object.
    QObject animationNamespace;
    std::unique_ptr<NotchRootState> state;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// What one form should look like at rest. The tests fill it by position, so the order of the
// fields matters: size, top and bottom radius, the three shadow values, then the rim.
struct Look {
    QSizeF size;
    qreal top, bottom, shadowOpacity, shadowRadius, shadowOffsetY, rimOpacity;
};

// Call it only when the state is at rest, since it expects the shown size and the target size to
// be equal.
void expectLook(const NotchRootState& s, const Look& l, const char* label)
{
    EXPECT_EQ(QSizeF(s.currentWidth(), s.currentHeight()), l.size) << label;
    EXPECT_EQ(s.size(), l.size) << label;
    EXPECT_DOUBLE_EQ(s.topCornerRadius(), l.top) << label;
    EXPECT_DOUBLE_EQ(s.bottomCornerRadius(), l.bottom) << label;
    EXPECT_EQ(s.shadowOpacity(), l.shadowOpacity) << label;
    EXPECT_EQ(s.shadowRadius(), l.shadowRadius) << label;
    EXPECT_EQ(s.shadowOffsetY(), l.shadowOffsetY) << label;
    EXPECT_EQ(s.rimOpacity(), l.rimOpacity) << label;
    // The frame adds the two top flares and hangs at the top centre of the panel.
    const qreal frame = l.size.width() + 2 * l.top;
    // 588 is the container width set in attach(). The closed notch, 200 wide with radius 6, gives
    // a frame of 212 starting at (588 - 212) / 2 = 188.
    EXPECT_EQ(s.notchRect(), QRectF((588 - frame) / 2, 0, frame, l.size.height())) << label;
    EXPECT_EQ(s.outline().boundingRect(), s.notchRect()) << label;
}

} // namespace

namespace tavik {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// NotchAnimation. Without it a failed comparison would print raw bytes.
void PrintTo(const NotchAnimation& a, std::ostream* os)
{
    switch (a.kind) {
    case Kind::None: *os << "none"; break;
    case Kind::Spring: *os << "spring " << a.spring.response << "/" << a.spring.dampingFraction; break;
    case Kind::EaseInOut: *os << "ease-in-out " << a.duration << " s"; break;
    }
}
} // namespace tavik

TEST_F(RootStateTest, EachFormHasItsSizeRadiiShadowAndRim)
{
    EXPECT_EQ(state->form(), Form::Closed);
    expectLook(*state, {{200, 32}, 6, 12, 0, 12, 5, 0}, "closed, nothing ongoing");
    EXPECT_FALSE(state->isAnimating()) << "the first state shows at once";
    EXPECT_EQ(state->layers()->rowCount(), 0) << "only the black shape";

    ongoing(activity("a", 8));
    settle();
    // Each wing is as wide as the notch is high plus the activity's 8: 200 + 2 x (32 + 8) = 280.
    expectLook(*state, {{280, 32}, 6, 12, 0, 12, 5, 0}, "closed with wings");

    peek(activity("alert", 8, Priority::Alert, true));
    sync();
    ASSERT_EQ(state->form(), Form::Peek);
    settle();
    expectLook(*state, {{300, 64}, 8, 18, 0.5, 12, 5, 1}, "peek");

    model->open();
    sync();
    EXPECT_TRUE(state->isOpen());
    settle();
    expectLook(*state, {{500, 180}, 14, 32, 0.5, 20, 10, 1}, "open");
    EXPECT_EQ(state->notchRect().width(), 528);

    model->close();
    // Closing alone would lead back to the peek, as the alert still has time left; three seconds
    // on the fake clock end it.
    scheduler.advanceSeconds(3);
    settle();
    expectLook(*state, {{280, 32}, 6, 12, 0, 12, 5, 0}, "closed again once the alert is over");
}

TEST_F(RootStateTest, ClosedBottomRadiusFollowsTheCurrentHeight)
{
    model = std::make_unique<NotchViewModel>(test::virtualNotch(), settings, center, scheduler);
    // The old state was attached to the model just replaced, so a new one is built around the new
    // model.
    attach();
    // Otherwise the hover below could open the notch, and the closed radius could not be read.
    settings.setOpenOnHover(false);
    // Both heights here give 0.4 of the height: 24 x 0.4 = 9.6 and 28 x 0.4 = 11.2. At 32 that
    // would be 12.8, but the closed form above shows 12, so the radius stops growing there.
    EXPECT_DOUBLE_EQ(state->bottomCornerRadius(), 9.6) << "24 high";
    model->mouseMoved(NotchDropTarget::Interest::None, QPointF(960, 5));
    sync();
    ASSERT_TRUE(model->isHovering());
    settle();
    EXPECT_EQ(state->size(), QSizeF(206, 28));
    EXPECT_DOUBLE_EQ(state->bottomCornerRadius(), 11.2) << "28 high while hovering";

    state->setReduceMotion(true);
    model->open();
    settle();
    EXPECT_EQ(state->bottomCornerRadius(), 32) << "the open form's own";
}

TEST_F(RootStateTest, EachChangePicksTheAnimationOfWhatChanged)
{
    NotchDropTarget target;
    target.tabID = QStringLiteral("shelf");
    target.interest = [](const QStringList&) { return NotchDropTarget::Interest::Yes; };
    center.setDropTarget(target);
    settings.setOpenOnHover(false);
    const QPointF onNotch(960, 5), near(960, 100), away(960, 800);

    // One change with the animation it should choose, normally and with Reduce Motion. The change
    // is a function so that it runs only when its turn comes.
    struct Step {
        const char* what;
        std::function<void()> change;
        NotchAnimation motion;
        NotchAnimation reduced;
    };
    const auto along = NotchAnimation::along;
    const auto none = NotchAnimation::none();
    const auto fade = NotchAnimation::easeInOut(0.2);
    // The steps form a chain and their order matters, as each starts from where the last one
    // ended. Closing falls back to the peek only because the alert was raised two steps earlier
    // and the clock has not moved since; the step after it then lets the alert run out.
    const std::vector<Step> steps = {
        {"a top activity", [&] { ongoing(activity("a")); }, along(NotchSprings::activityChange()), none},
        {"a second one", [&] { ongoing(activity("b", 4, Priority::Background, false, true)); }, along(NotchSprings::activityChange()), none},
        {"the top one's new data", [&] { ongoing(activity("a", 12)); }, none, none},
        {"hovering", [&] { model->mouseMoved(NotchDropTarget::Interest::None, onNotch); }, along(NotchSprings::hover()), none},
        {"hovering ends", [&] { model->mouseMoved(NotchDropTarget::Interest::None, away); }, along(NotchSprings::hover()), none},
        {"a drag nearby", [&] { model->mouseMoved(NotchDropTarget::Interest::Yes, near); }, along(NotchSprings::dragNearby()), none},
        {"the drag leaves", [&] { model->mouseMoved(NotchDropTarget::Interest::Yes, away); }, along(NotchSprings::dragNearby()), none},
        {"a peek", [&] { peek(activity("alert", 8, Priority::Alert, true)); }, along(NotchSprings::openOrPeek()), fade},
        {"opening", [&] { model->open(); }, along(NotchSprings::openOrPeek()), fade},
        {"closing back to the peek", [&] { model->close(); }, along(NotchSprings::openOrPeek()), fade},
        {"the peek ends", [&] { scheduler.advanceSeconds(3); }, along(NotchSprings::close()), fade},
        {"the second one goes", [&] { center.removeOngoing(ActivityID("b")); }, along(NotchSprings::activityChange()), none},
        {"the screen's notch changes", [&] { model->setGeometry(test::virtualNotch()); }, none, none},
    };
    // The steps leave an activity and the virtual notch behind, so each pass first removes the
    // activities and puts the hardware notch back. Settling before Reduce Motion is set keeps this
    // clean-up out of what is checked.
    for (bool reduce : {false, true}) {
        center.removeOngoing(ActivityID("a"));
        center.removeOngoing(ActivityID("b"));
        sync();
        model->setGeometry(test::hardwareNotch());
        settle();
        state->setReduceMotion(reduce);
        for (const Step& s : steps) {
            s.change();
            sync();
            const NotchAnimation expected = reduce ? s.reduced : s.motion;
            EXPECT_EQ(state->lastAnimation(), expected) << s.what << (reduce ? " with Reduce Motion" : "");
            // Has to come straight after sync(), while the motion is still under way; settle()
            // below ends it so that the next step starts from rest.
            EXPECT_EQ(state->isAnimating(), expected.kind != Kind::None) << s.what << (reduce ? " with Reduce Motion" : "");
            settle();
        }
    }

    // Changes that reach it together are one change: hovering on and off at once moves nothing.
    model->mouseMoved(NotchDropTarget::Interest::None, onNotch);
    model->mouseMoved(NotchDropTarget::Interest::None, away);
    sync();
    EXPECT_FALSE(state->isAnimating());
}

TEST_F(RootStateTest, ShownValuesMoveAlongTheChosenMotion)
{
    model->open();
    sync();
    ASSERT_TRUE(state->isAnimating());
    EXPECT_EQ(state->currentWidth(), 200) << "nothing moved before the first frame";
    // The target is known as soon as the change is taken in, while the shown width waits for a
    // frame.
    EXPECT_EQ(state->size(), QSizeF(500, 180));
    QSignalSpy frames(state.get(), &NotchRootState::outlineChanged);
    state->advance(0.1);
    // Width, height and radii all move in a frame, but they are announced together, once.
    EXPECT_EQ(frames.size(), 1);
    const qreal early = state->currentWidth();
    EXPECT_GT(early, 200);
    EXPECT_LT(early, 500);
    EXPECT_GT(state->topCornerRadius(), 6) << "the radii move with the frame";
    EXPECT_LT(state->topCornerRadius(), 14);

    // Closed again before it arrived: the spring turns round from where and how fast it was.
    model->close();
    sync();
    state->advance(1.0 / 60);
    // The target is 200 again, yet one frame later the notch is still wider than before. A spring
    // started afresh without the old velocity would shrink at once.
    EXPECT_GT(state->currentWidth(), early) << "still carried outwards";
    settle();
    EXPECT_EQ(state->currentWidth(), 200);

    // With Reduce Motion the same change is an ease over 0.2 s.
    state->setReduceMotion(true);
    model->open();
    sync();
    state->advance(0.1);
    // Half of the 0.2 s ease is half the way: 200 + 300 x 0.5 = 350 wide, and 32 + 148 x 0.5 = 106
    // high.
    EXPECT_NEAR(state->currentWidth(), 350, 0.01);
    EXPECT_NEAR(state->currentHeight(), 106, 0.01);
    state->advance(0.1);
    EXPECT_EQ(state->currentWidth(), 500);
    EXPECT_FALSE(state->isAnimating());
}

TEST_F(RootStateTest, ANewTopActivityReplacesTheRowWhileNewDataUpdatesIt)
{
    ongoing(activity("a"));
    settle();
    ASSERT_EQ(keys(), QStringList{"closed:a"});
    const CompactLayout layout = layer(0, Roles::LayoutRole).value<CompactLayout>();
    // Notch width 200, wing width 32 + 8 = 40, wing height 32, and the namespace given in
    // attach().
    EXPECT_EQ(layout, (CompactLayout{200, 40, 32, &animationNamespace}));
    EXPECT_EQ(layer(0, Roles::CompactRole).value<ViewBuilder>().typeName, u"TestWings");
    EXPECT_EQ(layer(0, Roles::LayerOpacityRole).toDouble(), 1);

    // The same activity with a wider wing: the row stays and takes the new layout.
    ongoing(activity("a", 20));
    sync();
    EXPECT_EQ(keys(), QStringList{"closed:a"});
    // The wider activity gives 32 + 20 = 52. Its key has not changed, so the view in the row can
    // stay and only gets new data.
    EXPECT_EQ(layer(0, Roles::LayoutRole).value<CompactLayout>().wingWidth, 52);

    // A higher one takes over: the old row fades out as the new one fades in.
    ongoing(activity("c", 8, Priority::Indicator));
    sync();
    // The new row is added after the old one, and the old one stays in the model until its fade is
    // over. Code that reads the rows must therefore allow for a leaving one.
    EXPECT_EQ(keys(), (QStringList{"closed:a", "closed:c"}));
    state->advance(0.1);
    const double leaving = layer(0, Roles::LayerOpacityRole).toDouble();
    const double coming = layer(1, Roles::LayerOpacityRole).toDouble();
    EXPECT_GT(leaving, 0);
    EXPECT_LT(leaving, 1);
    EXPECT_GT(coming, 0);
    EXPECT_LT(coming, 1);
    EXPECT_TRUE(layer(0, Roles::LeavingRole).toBool());
    EXPECT_EQ(layer(0, Roles::LayerBlurRole).toDouble(), 0) << "rows only fade";
    EXPECT_EQ(layer(0, Roles::LayerScaleRole).toDouble(), 1);

    // Back to the first before the fade ended: its row comes back rather than a third one.
    center.removeOngoing(ActivityID("c"));
    sync();
    // The order does not change although "a" is on top again: its row just stops leaving, and now
    // "c" fades out.
    EXPECT_EQ(keys(), (QStringList{"closed:a", "closed:c"}));
    EXPECT_FALSE(layer(0, Roles::LeavingRole).toBool());
    settle();
    EXPECT_EQ(keys(), QStringList{"closed:a"});
    EXPECT_EQ(layer(0, Roles::LayerOpacityRole).toDouble(), 1);

    // With Reduce Motion the rows swap at once.
    state->setReduceMotion(true);
    ongoing(activity("c", 8, Priority::Indicator));
    sync();
    // A single refresh replaces the row, with no moment at which both are in the model.
    EXPECT_EQ(keys(), QStringList{"closed:c"});
    center.removeOngoing(ActivityID("a"));
    center.removeOngoing(ActivityID("c"));
    sync();
    EXPECT_EQ(keys(), QStringList()) << "nothing ongoing: only the black shape";
}

TEST_F(RootStateTest, TheSecondActivitysMinimalViewHasItsSlotInTheRow)
{
    ongoing(activity("a"));
    ongoing(activity("plain", 8, Priority::Background));
    settle();
    EXPECT_EQ(state->secondaryId(), QString()) << "no minimal view, no second activity";
    EXPECT_FALSE(layer(0, Roles::HasMinimalRole).toBool());
    EXPECT_EQ(state->size().width(), 280);

    ongoing(activity("dot", 8, Priority::Background, false, true));
    sync();
    EXPECT_EQ(state->secondaryId(), u"dot");
    EXPECT_TRUE(layer(0, Roles::HasMinimalRole).toBool());
    EXPECT_EQ(layer(0, Roles::MinimalRole).value<ViewBuilder>().typeName, u"TestDot");
    state->advance(0.05);
    EXPECT_GT(layer(0, Roles::MinimalOpacityRole).toDouble(), 0);
    EXPECT_LT(layer(0, Roles::MinimalOpacityRole).toDouble(), 1) << "it fades in";
    settle();
    // The extra 48 is the slot's 24 and a margin of 12 at either end of the row.
    EXPECT_EQ(state->size().width(), 280 + 48);
    EXPECT_EQ(layer(0, Roles::MinimalOpacityRole).toDouble(), 1);

    // When it goes it fades out before the slot closes.
    center.removeOngoing(ActivityID("dot"));
    sync();
    state->advance(0.05);
    // The activity has already left the centre, but the slot keeps its last view until the fade
    // ends; otherwise the dot would vanish at once.
    EXPECT_TRUE(layer(0, Roles::HasMinimalRole).toBool());
    EXPECT_LT(layer(0, Roles::MinimalOpacityRole).toDouble(), 1);
    settle();
    EXPECT_FALSE(layer(0, Roles::HasMinimalRole).toBool());
    EXPECT_EQ(keys(), QStringList{"closed:a"}) << "the row itself stays";
}

TEST_F(RootStateTest, PeekAndOpenComeInBlurredAndGoOutBlurred)
{
    ongoing(activity("a"));
    settle();
    peek(activity("alert", 8, Priority::Alert, true));
    sync();
    EXPECT_EQ(state->topId(), u"alert");
    // The peek's key carries no activity id, unlike the closed rows. That is why a second peek
    // further down changes this row instead of cross-fading to a new one.
    ASSERT_EQ(keys(), (QStringList{"closed:a", "peek"}));
    EXPECT_EQ(layer(1, Roles::ActivityRole).value<LiveActivity>().id, ActivityID("alert"));
    state->advance(0.05);
    const double blur = layer(1, Roles::LayerBlurRole).toDouble();
    const double scale = layer(1, Roles::LayerScaleRole).toDouble();
    // Blur runs from kReplaceBlur down to 0 and scale from kReplaceScale up to 1, so shortly after
    // the start both lie strictly between their ends.
    EXPECT_GT(blur, 0);
    EXPECT_LT(blur, NotchContentLayers::kReplaceBlur);
    EXPECT_GT(scale, NotchContentLayers::kReplaceScale);
    EXPECT_LT(scale, 1);
    settle();
    EXPECT_EQ(keys(), QStringList{"peek"});
    EXPECT_EQ(layer(0, Roles::LayerBlurRole).toDouble(), 0);
    EXPECT_EQ(layer(0, Roles::LayerScaleRole).toDouble(), 1);

    // A new peek of another activity updates the peek in place.
    peek(activity("alert2", 8, Priority::Hud, true));
    sync();
    EXPECT_EQ(keys(), QStringList{"peek"});
    EXPECT_EQ(layer(0, Roles::ActivityRole).value<LiveActivity>().id, ActivityID("alert2"));

    // The open notch also scales up from 0.94 at the top.
    model->open();
    sync();
    ASSERT_EQ(keys(), (QStringList{"peek", "open"}));
    // The open row stands for the whole notch and not for one activity, so it carries none.
    EXPECT_FALSE(layer(1, Roles::ActivityRole).isValid());
    state->advance(0.02);
    // The way from 0.94 to 1 is 0.06, so the limit is 0.97: after 20 ms the row must have covered
    // less than half of it.
    EXPECT_LT(layer(1, Roles::LayerScaleRole).toDouble(), NotchContentLayers::kOpenScale + 0.06 * 0.5);
    settle();
    EXPECT_EQ(keys(), QStringList{"open"});
    EXPECT_EQ(layer(0, Roles::LayerScaleRole).toDouble(), 1);
}

TEST_F(RootStateTest, ANewModelShowsAtOnceAndAGoneOneIsLetGo)
{
    ongoing(activity("a"));
    settle();
    // A second, independent fixture, whose model is already open before the state first sees it.
    test::NotchViewsFixture other;
    other.model->open();
    sync();
    state->setViewModel(other.model.get());
    // A change of model is treated like the first state, with no motion from the old model's size
    // to the new one's.
    EXPECT_FALSE(state->isAnimating());
    EXPECT_EQ(state->currentWidth(), 500);
    EXPECT_EQ(keys(), QStringList{"open"});

    other.model.reset();
    // The state does not own its model, so it has to drop the pointer itself when the model is
    // destroyed.
    EXPECT_EQ(state->viewModel(), nullptr);
    model->open(); // the first model is no longer followed
    sync();
    EXPECT_FALSE(state->isAnimating());
}
