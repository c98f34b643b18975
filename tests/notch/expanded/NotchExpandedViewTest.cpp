/*
 * Loads the real QML view of the open notch on a fake world and checks what its items show. Each
 * test registers tabs, calls show() to create the view and hand it the model, then changes the
 * model or center and looks items up by object name. State that must change at once is checked
 * directly after the change; whatever slides, fades or waits for layout goes through eventually().
 * The numbers assume the default closed notch of 185 x 32.
 */
#include "notch/expanded/NotchExpandedState.h"
#include "notch/style/AccessibilityPreferences.h"

#include "ExpandedFakes.h"
#include "QmlTestEngine.h"
#include "TestViewModel.h"

#include <QQmlProperty>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace tavik;
using test::makeActivity;
using test::makeTab;
using Priority = LiveActivity::Priority;

namespace {

// Items made by repeaters and loaders are found through the item tree.
QQuickItem* child(QQuickItem* root, const QString& name)
{
    // Accepting null lets lookups be nested: a missing page gives a null result instead of a crash
    // inside the search.
    if (!root)
        return nullptr;
    // Goes depth first and returns the first match, so when two items share a name the earlier
    // branch wins. Search from a row or page when the name alone may not be unique. The root
    // itself is not compared.
    for (QQuickItem* item : root->childItems()) {
        if (item->objectName() == name)
            return item;
        if (QQuickItem* found = child(item, name))
            return found;
    }
    return nullptr;
}

// The ids of the visible tab buttons in a row, left to right.
QStringList shownTabs(QQuickItem* row)
{
    QList<QQuickItem*> buttons;
    for (QQuickItem* item : row->childItems())
        if (item->isVisible() && item->objectName().startsWith("tab:"))
            buttons << item;
    // Child order is not promised to be screen order, so the buttons are sorted by position.
    std::sort(buttons.begin(), buttons.end(), [](QQuickItem* a, QQuickItem* b) { return a->x() < b->x(); });
    QStringList ids;
    for (QQuickItem* b : buttons)
        ids << b->objectName().mid(4);
    // Each id is the object name without the four characters of "tab:".
    return ids;
}

// Waits for what animations and layout bring about (never for logic timing).
bool eventually(const std::function<bool()>& condition)
{
    // Returns as soon as the condition holds, with events processed meanwhile; the three seconds
    // are only the limit for a failure.
    return QTest::qWaitFor(condition, 3000);
}

class ExpandedViewTest : public ::testing::Test {
protected:
    // The world is declared before the engine, so QML objects bound to the model go away while the
    // model still exists.
    test::ExpandedWorld world;
    test::QmlTestEngine qml;
    test::TestViewModel pageModel{{}, {}, QStringLiteral("page text")};
    QQuickItem* view = nullptr;

    // The preferences are shared by the whole process. Without this reset, a test that turns on
    // reduced motion would change the animations of the tests after it.
    void TearDown() override { AccessibilityPreferences::shared().reset(); }

    // Unlike a bare makeTab(), this gives the tab real content, so that a page can be loaded and
    // its "testDetail" item found.
    NotchTab tab(const QString& id, bool scrolls = false)
    {
        NotchTab t = makeTab(id, scrolls);
        t.content = ViewBuilder{QStringLiteral("Tavik.TestViews"), QStringLiteral("TestDetail"), &pageModel};
        return t;
    }

    void show()
    {
        // The ASSERT below only leaves show(), not the calling test, and view then stays null.
        // Tests call this before they use item() or text().
        view = qml.show("import Tavik.Notch.Expanded\nNotchExpandedView {}", {528, 180});
        ASSERT_NE(view, nullptr);
        view->setProperty("model", QVariant::fromValue<QObject*>(&world.model));
        QCoreApplication::processEvents();
    }

    QQuickItem* item(const QString& name) { return child(view, name); }

    QString text(const QString& name)
    {
        // A missing item yields a marker with its name, so a failed comparison says which item was
        // not found.
        QQuickItem* o = item(name);
        return o ? o->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
};

} // namespace

TEST_F(ExpandedViewTest, HomeAloneShowsTheAppNameAndOnlySettingsOnTheRight)
{
    show();
    EXPECT_EQ(view->width(), 528);
    EXPECT_EQ(view->height(), 180);
    ASSERT_TRUE(item("appName"));
    EXPECT_TRUE(item("appName")->isVisible());
    EXPECT_EQ(text("appName"), "Tavik");
    EXPECT_EQ(shownTabs(item("leftRow")), QStringList());
    EXPECT_EQ(shownTabs(item("rightRow")), QStringList());
    EXPECT_TRUE(item("settingsButton")->isVisible());

    // Sized by its host to the open notch's body, it still spans the flares.
    view->setSize({500, 180});
    // The frame keeps its 528 width and stays centred on the 500-wide view: (500 - 528) / 2 = -14.
    QQuickItem* frame = item("frame");
    EXPECT_EQ(frame->mapToItem(view, QPointF(0, 0)), QPointF(-14, 0));
    EXPECT_EQ(frame->size(), QSizeF(528, 180));
}

TEST_F(ExpandedViewTest, TabRowSplitsBesideTheHousingAndThePillFollowsTheSelection)
{
    // A 185-pt notch: Home and three tabs on the left, the rest on the right.
    for (const char* id : {"a", "b", "c", "d", "e"})
        world.center.addTab(tab(id), {});
    show();
    EXPECT_FALSE(item("appName")->isVisible());
    // A 185-wide notch has room for four buttons per side, and Home takes one of them, so d is the
    // first tab to move right.
    EXPECT_EQ(shownTabs(item("leftRow")), (QStringList{"home", "a", "b", "c"}));
    EXPECT_EQ(shownTabs(item("rightRow")), (QStringList{"d", "e"}));
    // The right row ends in the Settings button, after the tabs.
    QQuickItem* settings = item("settingsButton");
    EXPECT_TRUE(eventually([&] { return bool(settings->x() > child(item("rightRow"), "tab:e")->x()); }));

    // The pill sits under the button of the current tab once it has slid there.
    QQuickItem* pill = item("selectionPill");
    QQuickItem* tabBar = item("tabBar");
    // A tab may have a button in both rows with only one visible, so the left one counts only if
    // it shows. The button's position is mapped into the tab bar before it is compared with the
    // pill, and half a unit of tolerance absorbs the end of the slide.
    const auto pillOver = [&](const char* id) {
        QQuickItem* left = child(item("leftRow"), QStringLiteral("tab:") + id);
        QQuickItem* button = left && left->isVisible() ? left : child(item("rightRow"), QStringLiteral("tab:") + id);
        if (!button || !button->isVisible())
            return false;
        const QPointF at = button->mapToItem(tabBar, QPointF(0, 0));
        return std::abs(pill->x() - at.x()) < 0.5 && std::abs(pill->y() - at.y()) < 0.5;
    };
    ASSERT_TRUE(pill);
    EXPECT_TRUE(pill->isVisible());
    EXPECT_TRUE(pillOver("home"));

    world.model.select("d"); // across the housing
    EXPECT_TRUE(eventually([&] { return bool(pillOver("d")); }));
    world.model.select("b");
    EXPECT_TRUE(eventually([&] { return bool(pillOver("b")); }));
}

TEST_F(ExpandedViewTest, AnInvisibleSelectedTabShowsHome)
{
    bool visible = true;
    world.center.addTab(tab("a"), [&] { return visible; });
    world.center.addTab(tab("b"), {});
    show();
    world.model.select("a");
    EXPECT_TRUE(eventually([&] { return bool(item("page:a")); }));
    // Finding the page is not enough: its inner item shows that the tab's own content was built.
    EXPECT_TRUE(child(item("page:a"), "testDetail"));

    visible = false;
    world.center.addTab(tab("b"), {}); // any change of the registrations renders again
    EXPECT_TRUE(eventually([&] { return bool(item("page:home")); }));
    EXPECT_EQ(item("selectionPill")->x(), child(item("leftRow"), "tab:home")->mapToItem(item("tabBar"), QPointF(0, 0)).x());
    EXPECT_EQ(shownTabs(item("leftRow")), (QStringList{"home", "b"}));
}

TEST_F(ExpandedViewTest, PagesPushInFromTheSideOfTravelOrFadeWithReduceMotion)
{
    for (const char* id : {"a", "b", "c"})
        world.center.addTab(tab(id), {});
    show();
    world.model.select("b");
    ASSERT_TRUE(item("page:b"));
    // Read straight after select(), before an event loop turn can move the page. Home is row 0 and
    // b row 2, so the travel is forward and x starts positive.
    EXPECT_GT(item("page:b")->x(), 0); // forward: from the trailing edge
    // The push is over only when the old page has been removed and the new one rests at 0.
    EXPECT_TRUE(eventually([&] { return !item("page:home") && std::abs(item("page:b")->x()) < 0.5; }));

    world.model.select("a");
    ASSERT_TRUE(item("page:a"));
    EXPECT_LT(item("page:a")->x(), 0); // backward: from the leading edge

    // With reduced motion the new page is in place from the start and only its opacity changes, so
    // x is 0 while opacity is still below 1.
    AccessibilityPreferences::shared().setReduceMotion(true);
    world.model.select("c");
    ASSERT_TRUE(item("page:c"));
    EXPECT_EQ(item("page:c")->x(), 0);
    EXPECT_LT(item("page:c")->opacity(), 1);
    EXPECT_TRUE(eventually([&] { return item("page:c")->opacity() > 0.99; }));
}

TEST_F(ExpandedViewTest, AttentionDotAndLabel)
{
    NotchTab t = tab("a");
    t.needsAttention = [] { return true; };
    world.center.addTab(t, {});
    show();
    world.model.select("a");
    QQuickItem* button = item("tab:a");
    ASSERT_TRUE(button);
    EXPECT_TRUE(child(button, "attentionDot")->isVisible());
    // The accessible name is an attached property, which a plain property() call can't reach;
    // QQmlProperty resolves it through the button's QML context.
    EXPECT_EQ(QQmlProperty::read(button, "Accessible.name", qmlContext(button)).toString(), "A, needs attention");
    EXPECT_FALSE(child(item("tab:home"), "attentionDot")->isVisible());
}

TEST_F(ExpandedViewTest, AnAlertHidesTheTabRowAndShowsItsWings)
{
    world.center.addTab(tab("a"), {});
    show();
    QQuickItem* bar = item("tabBar");
    world.center.show(makeActivity("battery", Priority::Indicator));
    // An indicator leaves the header alone, so the bar stays enabled and opaque.
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->opacity(), 1);

    world.center.show(makeActivity("volume", Priority::Hud));
    // Input is cut off at once while the opacity still fades, so a click during the fade can't
    // reach a tab. That is why only the opacity is waited for.
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_TRUE(eventually([&] { return bool(bar->opacity() < 0.01); }));
    EXPECT_TRUE(eventually([&] { return bool(child(item("alertWings"), "testWings")); }));

    world.center.dismiss(ActivityID("volume"));
    world.center.dismiss(ActivityID("battery"));
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_TRUE(eventually([&] { return bool(bar->opacity() > 0.99); }));
}

TEST_F(ExpandedViewTest, ContentInsetsWithAndWithoutScrolling)
{
    world.center.addTab(tab("s", true), {});
    world.center.addTab(tab("plain"), {});
    show();
    QQuickItem* content = item("contentArea");
    // The content starts below the header and fills the rest: 180 - 32 = 148 for a scrolling tab,
    // and 138 for a plain one, which keeps 10 free at the bottom.
    const double header = 32; // max(28, H)

    world.model.select("s");
    EXPECT_EQ(content->y(), header);
    EXPECT_EQ(content->height(), 180 - header);
    EXPECT_TRUE(item("scrollFade")->isVisible());

    world.model.select("plain");
    EXPECT_EQ(content->height(), 180 - header - 10);
    EXPECT_FALSE(item("scrollFade")->isVisible());
}

TEST_F(ExpandedViewTest, HomeTexts)
{
    show();
    EXPECT_EQ(text("emptyTitle"), "Nothing playing");
    EXPECT_EQ(text("emptySubtitle"), "Play something in any app");
    world.nowPlaying.reason = QStringLiteral("The media service is not running");
    Q_EMIT world.nowPlaying.unavailableReasonChanged();
    EXPECT_EQ(text("emptySubtitle"), "The media service is not running");
    // The text depends on when the test runs, so only its presence is checked here; the exact
    // formats are covered by the NotchClockText test.
    EXPECT_FALSE(text("clockTime").isEmpty());
}

TEST_F(ExpandedViewTest, UndoBarOnItsTabAndHeaderButtonWidths)
{
    world.center.addTab(tab("clipboard"), {});
    NotchHeaderButton b;
    b.id = QStringLiteral("keep-awake");
    b.title = QStringLiteral("Keep Awake");
    b.symbol = QStringLiteral("cup.and.saucer");
    b.isOn = [] { return false; };
    b.label = [] { return QStringLiteral("Off"); };
    b.menu = [] { return QList<NotchMenuItem>{}; };
    world.center.addHeaderButton(b, {});
    show();
    EXPECT_EQ(child(item("headerButton:keep-awake"), "buttonRow")->width(), 41);

    int undone = 0;
    // The offer is made while Home is current, so the bar must wait for its own tab to be
    // selected.
    world.center.undo()->makeOffer("Pinned item deleted", "clipboard", [&] { ++undone; }, [] {});
    QQuickItem* bar = item("undoBar");
    EXPECT_FALSE(bar->property("shown").toBool());
    world.model.select("clipboard");
    EXPECT_TRUE(bar->property("shown").toBool());
    EXPECT_EQ(text("undoTitle"), "Pinned item deleted");
    EXPECT_EQ(text("undoButton"), "Undo");
    // Emits the button's signal by name, without a mouse event, so this covers the path from the
    // button to the offer's callback but not hit testing.
    QMetaObject::invokeMethod(item("undoButton"), "clicked");
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(bar->property("shown").toBool());
}
