// The root view offscreen on the software renderer: which views it makes in each form, where
// they sit and how large the notch is. Pixels are the render tests'.
#include "notch/style/AccessibilityPreferences.h"
#include "notch/views/NotchRootState.h"

#include "NotchViewsFixture.h"
#include "QmlTestEngine.h"

#include <QQmlProperty>

#include <gtest/gtest.h>

using namespace tavik;
using Priority = LiveActivity::Priority;

namespace {

// Searches the visual children as well: a repeater's items have no object parent.
QObject* findNamed(QObject* in, const QString& name)
{
    // An object is tested before its descendants, so the search can also return the object it
    // started from.
    if (in->objectName() == name)
        return in;
    for (QObject* c : in->children())
        if (QObject* hit = findNamed(c, name))
            return hit;
    // Items whose object parent is this one were already searched in the loop above and are
    // skipped here. Null means that nothing in the tree has the name, which several tests use to
    // show that a view is gone.
    if (auto* item = qobject_cast<QQuickItem*>(in))
        for (QQuickItem* c : item->childItems())
            if (c->parent() != in)
                if (QObject* hit = findNamed(c, name))
                    return hit;
    return nullptr;
}

// Runs the real QML root view on the model fixture, with its frame driver stopped. Tests look
// items up by object name and compare their places in the root's coordinates, where the panel is
// 588 wide and its centre lies at x = 294.
class RootViewTest : public ::testing::Test, protected test::NotchViewsFixture {
protected:
    void SetUp() override
    {
        root = qml.show("import QtQuick\nimport Tavik.Notch.Views\nNotchRootView {}", {588, 224});
        ASSERT_TRUE(root);
        root->setSize({588, 224});
        // The test moves time itself: no frame advances the animations behind its back.
        QQmlProperty::write(root->findChild<QObject*>(QStringLiteral("frames")), QStringLiteral("running"), false);
        root->setProperty("model", QVariant::fromValue<QObject*>(model.get()));
        // The view makes its own state; the test only borrows it, to move time and read values.
        state = qobject_cast<NotchRootState*>(root->property("rootState").value<QObject*>());
        ASSERT_TRUE(state);
    }
    // The preferences are one shared object for the whole process, so a value set in one test
    // would carry over into the next.
    void TearDown() override { AccessibilityPreferences::shared().reset(); }

    // Takes in the changes and shows where they lead.
    void settle()
    {
        state->refreshNow();
        // finish() goes straight to the end of every motion, so after settle() a test sees final
        // places and no leaving rows.
        state->finish();
    }

    // Gives null both when nothing has the name and when the object is of another type. Plain
    // objects such as the animation namespace therefore need find<QObject>.
    template <class T = QQuickItem> T* find(const char* name, QObject* in = nullptr) const
    {
        return qobject_cast<T*>(findNamed(in ? in : root, QString::fromLatin1(name)));
    }
    // The view that a builder item has made, or null when there is no builder item or it has made
    // nothing yet.
    QQuickItem* made(QQuickItem* builderView) const
    {
        return builderView ? qobject_cast<QQuickItem*>(builderView->property("item").value<QObject*>()) : nullptr;
    }
    // The mapping includes any scaling of the item or its parents, so places are exact only once
    // the motion is over.
    QRectF inRoot(QQuickItem* item) const { return item->mapRectToItem(root, QRectF(0, 0, item->width(), item->height())); }
    QRectF notchFrame() const { return inRoot(find("notch")); }
    void click(QPointF p) { QTest::mouseClick(qml.window(), Qt::LeftButton, Qt::NoModifier, p.toPoint()); }

    test::QmlTestEngine qml;
    QQuickItem* root = nullptr;
    NotchRootState* state = nullptr;
};

} // namespace

TEST_F(RootViewTest, ClosedWithNothingOngoingIsTheBlackShapeAloneAndAClickOpensIt)
{
    // The frame is 200 + 2 x 6 = 212 wide and starts at (588 - 212) / 2 = 188.
    EXPECT_EQ(notchFrame(), QRectF(188, 0, 212, 32)) << "200 x 32 and the flares, at the top centre";
    auto* body = find("body");
    EXPECT_EQ(body->property("topCornerRadius").toReal(), 6);
    EXPECT_EQ(body->property("bottomCornerRadius").toReal(), 12);
    EXPECT_EQ(body->property("fillColor").value<QColor>(), QColor(Qt::black));
    EXPECT_FALSE(find("rim")->isVisible()) << "no rim when closed";
    EXPECT_EQ(state->shadowOpacity(), 0);
    // Looks for the name prefix rather than an empty list, since the content item may hold
    // children that are not layers.
    const QList<QQuickItem*> content = find("content")->childItems();
    EXPECT_TRUE(std::none_of(content.begin(), content.end(), [](QQuickItem* i) { return i->objectName().startsWith(u"layer:"); }))
        << "no content";

    // Outside the outline: beside the body under a flare, and below it.
    click({190, 20});
    click({294, 40});
    // The point (190, 20) lies inside the frame, which starts at 188, but left of the body, which
    // starts at 194. Clicks must therefore be tested against the outline and not its bounding
    // rectangle.
    EXPECT_FALSE(model->isOpen());
    click({294, 16});
    EXPECT_TRUE(model->isOpen());
}

TEST_F(RootViewTest, ClosedShowsTheTopActivitysWingsAndTheSecondsMinimalView)
{
    ongoing(activity("a", 8));
    settle();
    // The body is 280 wide with the wings, so the frame is 292 and starts at (588 - 292) / 2 =
    // 148.
    EXPECT_EQ(notchFrame(), QRectF(148, 0, 292, 32));
    auto* layer = find("layer:closed:a");
    ASSERT_TRUE(layer);
    QQuickItem* wings = made(find("compact", layer));
    ASSERT_TRUE(wings);
    EXPECT_EQ(wings->objectName(), u"testWings");
    EXPECT_EQ(wings->property("model").value<QObject*>(), &views);
    EXPECT_EQ(wings->property("wingWidth").toReal(), 40);
    EXPECT_EQ(wings->property("notchWidth").toReal(), 200);
    EXPECT_EQ(wings->property("wingHeight").toReal(), 32);
    EXPECT_EQ(inRoot(wings), QRectF(154, 0, 280, 32)) << "the row fills the body below the flares";
    EXPECT_FALSE(find("minimalSlot", layer)->isVisible());
    const QPointF left = inRoot(find("leadingText", wings)).center();
    // The middle of the left wing: it starts at 154 and is 40 wide.
    EXPECT_NEAR(left.x(), 154 + 20, 0.5);
    EXPECT_NEAR(left.y(), 16, 0.5);

    // A second activity without a minimal view adds nothing; one with a minimal view its slot.
    ongoing(activity("plain", 8, Priority::Background));
    settle();
    // The layer found earlier can be used again because the top activity, and with it the row's
    // key, has not changed.
    EXPECT_FALSE(find("minimalSlot", layer)->isVisible());
    ongoing(activity("dot", 8, Priority::Background, false, true));
    settle();
    // The slot and its margins add 48 to the body: 328 + 12 = 340, starting at (588 - 340) / 2 =
    // 124.
    EXPECT_EQ(notchFrame(), QRectF(124, 0, 340, 32));
    auto* slot = find("minimalSlot", layer);
    ASSERT_TRUE(slot->isVisible());
    // The body starts at 124 + 6 = 130. After a margin of 12 and the 280 of the wings, the slot
    // starts at 422 and ends at 446, which leaves 12 on the right too.
    EXPECT_EQ(inRoot(slot), QRectF(130 + 12 + 280, 0, 24, 32)) << "beside the wings, the row centred";
    EXPECT_EQ(inRoot(wings).x(), 130 + 12);
    QQuickItem* dot = made(find("minimal", slot));
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->objectName(), u"testDot");
    EXPECT_EQ(inRoot(dot).center(), inRoot(slot).center());

    // The layout carries this view's namespace.
    const auto layout = find("compact", layer)->property("layout").value<CompactLayout>();
    // Compared by identity: views can share geometry only if they get the very same namespace
    // object.
    EXPECT_EQ(layout.animationNamespace, find<QObject>("animationNamespace"));
}

TEST_F(RootViewTest, ANewTopActivityFadesInOverTheOldRow)
{
    ongoing(activity("a"));
    settle();
    ongoing(activity("c", 8, Priority::Indicator));
    state->refreshNow();
    auto* old = find("layer:closed:a");
    auto* fresh = find("layer:closed:c");
    ASSERT_TRUE(old && fresh);
    // The refresh has put both rows in place, but no frame has passed, so the fade is still at its
    // start.
    EXPECT_EQ(old->opacity(), 1);
    EXPECT_EQ(fresh->opacity(), 0);
    // Siblings with equal z are painted in child order, so z and position together tell which one
    // lies on top.
    EXPECT_GT(fresh->z() + fresh->parentItem()->childItems().indexOf(fresh), old->z() + old->parentItem()->childItems().indexOf(old))
        << "the new row over the old";
    state->advance(0.15);
    EXPECT_LT(old->opacity(), 1);
    EXPECT_GT(fresh->opacity(), 0);
    state->finish();
    // The old row leaves the model when the fade ends, and its item goes with it, so the pointer
    // taken above must not be used from here on.
    EXPECT_FALSE(find("layer:closed:a"));
    EXPECT_EQ(find("layer:closed:c")->opacity(), 1);
}

TEST_F(RootViewTest, PeekGrowsUnderTheNotchWithTheDetailLine)
{
    ongoing(activity("a"));
    peek(activity("alert", 8, Priority::Alert, true));
    settle();
    // 300 + 2 x 8 = 316, starting at (588 - 316) / 2 = 136.
    EXPECT_EQ(notchFrame(), QRectF(136, 0, 316, 64)) << "300 x 64 and the peek's flares";
    EXPECT_EQ(find("body")->property("topCornerRadius").toReal(), 8);
    EXPECT_EQ(find("body")->property("bottomCornerRadius").toReal(), 18);
    EXPECT_TRUE(find("rim")->isVisible());
    EXPECT_EQ(find("rim")->opacity(), 1);
    EXPECT_EQ(state->shadowOpacity(), 0.5);
    EXPECT_FALSE(find("layer:closed:a")) << "the wings made way";

    auto* layer = find("layer:peek");
    ASSERT_TRUE(layer);
    auto* peekView = find("peekView", layer);
    ASSERT_TRUE(peekView);
    EXPECT_EQ(inRoot(peekView), QRectF(144, 0, 300, 64));
    EXPECT_EQ(peekView->property("activity").value<LiveActivity>().id, ActivityID("alert"));
    auto* detail = find("testDetail", peekView);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->property("text").toString(), u"Detail");
    EXPECT_EQ(detail->property("font").value<QFont>().pixelSize(), 12);
    // The wings take the upper 32 of the 64, so the detail line is centred in the lower half, at
    // 48.
    EXPECT_NEAR(inRoot(detail).center().y(), 32 + 16, 0.5) << "under the wings";
    // The wings are 280 wide in a body of 300 that starts at 144, so they begin 10 further in, at
    // 154. That is also where they sit when closed, so they keep their place as the peek grows.
    EXPECT_EQ(inRoot(find("testWings", peekView)).topLeft(), QPointF(154, 0));

    // When the alert is over the notch springs back to the wings of what is ongoing.
    scheduler.advanceSeconds(3);
    settle();
    EXPECT_EQ(notchFrame(), QRectF(148, 0, 292, 32));
    EXPECT_TRUE(find("layer:closed:a"));
    EXPECT_FALSE(find("layer:peek"));
}

TEST_F(RootViewTest, OpenIsTheLargeShapeWithTheExpandedViewInIt)
{
    ongoing(activity("a"));
    settle();
    model->open();
    settle();
    EXPECT_FALSE(find("layer:closed:a")) << "the wings made way";
    EXPECT_FALSE(find("testWings"));
    // 500 + 2 x 14 = 528, starting at (588 - 528) / 2 = 30.
    EXPECT_EQ(notchFrame(), QRectF(30, 0, 528, 180));
    EXPECT_EQ(find("body")->property("topCornerRadius").toReal(), 14);
    EXPECT_EQ(find("body")->property("bottomCornerRadius").toReal(), 32);
    EXPECT_EQ(state->shadowRadius(), 20);
    EXPECT_EQ(state->shadowOffsetY(), 10);
    auto* layer = find("layer:open");
    ASSERT_TRUE(layer);
    EXPECT_EQ(inRoot(layer), QRectF(44, 0, 500, 180));
    click({294, 100});
    // The same click opens the closed notch, so it must not work as a toggle.
    EXPECT_TRUE(model->isOpen()) << "a click on the open notch's background does nothing";

    // The expanded view, when there is one, gets the model and the namespace.
    QQmlComponent expanded(&qml.engine());
    expanded.setData("import QtQuick\nItem { objectName: \"expanded\"; property QtObject model; property QtObject animationNamespace }", QUrl());
    root->setProperty("expandedView", QVariant::fromValue(&expanded));
    // No settle() is needed: the open layer is already there, and setting the property makes the
    // view in it at once.
    auto* view = find("expanded");
    ASSERT_TRUE(view);
    // The test component declares both properties itself, so it can show what the root view hands
    // to an expanded view.
    EXPECT_EQ(view->property("model").value<QObject*>(), model.get());
    EXPECT_EQ(view->property("animationNamespace").value<QObject*>(), find<QObject>("animationNamespace"));
    EXPECT_EQ(inRoot(view), QRectF(44, 0, 500, 180));
}

TEST_F(RootViewTest, FollowsTheAccessibilityPreferences)
{
    auto& preferences = AccessibilityPreferences::shared();
    EXPECT_FALSE(state->reduceMotion());
    preferences.setReduceMotion(true);
    // The change arrives without a refresh or a frame, so the next animation chosen already
    // follows it.
    EXPECT_TRUE(state->reduceMotion());

    auto* rim = find("rim");
    EXPECT_NEAR(rim->property("edgeBottom").value<QColor>().alphaF(), 0.24, 0.005);
    EXPECT_EQ(rim->property("edgeWidth").toReal(), 1.5);
    EXPECT_EQ(rim->property("edgeStart").toReal(), 0.4);
    // The rim is fully transparent at the top, so more contrast strengthens only the lower edge.
    EXPECT_EQ(rim->property("edgeTop").value<QColor>().alpha(), 0);
    preferences.setIncreaseContrast(true);
    EXPECT_NEAR(rim->property("edgeBottom").value<QColor>().alphaF(), 0.5, 0.005);
}
