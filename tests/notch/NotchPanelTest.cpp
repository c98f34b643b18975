#include "notch/NotchHostingView.h"
#include "notch/NotchPanel.h"
#include "notch/NotchViewModel.h"
#include "notch/NotchWindowController.h"

#include "NotchDesktopSupport.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::test;

namespace {

// The panel of one 1920 x 1080 screen at the origin, which is this Xvfb's screen.
const QRectF kScreen(0, 0, 1920, 1080);

// Records the key presses that reach the panel past the notch's own key handling, and counts
// every release, which the notch never takes.
class KeySpy final : public QObject {
public:
    QList<int> keys;
    int releases = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent*>(e)->key();
        if (e->type() == QEvent::KeyRelease)
            ++releases;
        return false;
    }
};

class PanelTest : public ::testing::Test {
protected:
    NotchRig rig;
    std::unique_ptr<NotchWindowController> controller;
    KeySpy spy;
    KeySpy arrivals;

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
        parkPointer();
        controller = std::make_unique<NotchWindowController>(NotchGeometry::make(FakeScreenList::plain("s", 1, kScreen), false),
            rig.settings, rig.center, [] {}, rig.windowServices());
        // Installed before the key monitor, so it sees only what the monitor lets through.
        panel().installEventFilter(&spy);
        // The panel's own hover, as the notch manager routes it.
        QObject::connect(&panel(), &NotchPanel::pointerEvent, &model(),
            [this](QPointF p, PointerEventType) { model().mouseMoved(NotchDropTarget::Interest::None, p); });
        QObject::connect(&panel(), &NotchPanel::pointerLeft, &model(),
            [this] { model().mouseMoved(NotchDropTarget::Interest::None, QPointF(-1000, -1000)); });
        ASSERT_TRUE(waitFor([&] { return xserver::isViewable(xserver::id(panel())); }));
    }
    void TearDown() override
    {
        controller.reset();
        // Caps Lock is server state that outlives a test.
        waitFor([] { return false; }, 20);
    }

    NotchPanel& panel() const { return controller->panel(); }
    NotchViewModel& model() const { return controller->viewModel(); }
    xcb_window_t window() const { return xserver::id(panel()); }

    // The panel has the keyboard, as the X server and Qt see it.
    bool hasKeyboard() const { return xserver::focus() == window() && panel().isKey(); }

    // Types a chord and waits until all of its keys are back up at the panel.
    void press(const char* keys)
    {
        // In front of the key monitor, so it sees every event.
        panel().installEventFilter(&arrivals);
        const int expected = arrivals.releases + int(QString::fromLatin1(keys).count(u'+')) + 1;
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QString::fromLatin1(keys)}));
        ASSERT_TRUE(waitFor([&] { return arrivals.releases >= expected; }));
    }
};

} // namespace

TEST_F(PanelTest, AnOverrideRedirectPanelAtTheTopCentre)
{
    EXPECT_EQ(NotchPanel::frameFor(QRectF(0, 0, 1600, 1000)), QRect(506, 0, 588, 224));
    EXPECT_EQ(xserver::geometry(window()), QRect(666, 0, 588, 224));
    EXPECT_TRUE(xserver::isOverrideRedirect(window()));
    EXPECT_TRUE(panel().flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_FALSE(hasKeyboard());
    // Hosted: the root view over the panel's model.
    ASSERT_NE(controller->hostingView().rootView(), nullptr);
    EXPECT_EQ(controller->hostingView().rootView()->property("model").value<QObject*>(), &model());
}

TEST_F(PanelTest, InputRegionIsTheHoverRectangle)
{
    // A closed 190 x 24 virtual notch: its shape frame is 202 wide, grown by 6 on every side and
    // cut at the panel's top edge.
    const QRect closed(294 - 107, 0, 214, 30);
    EXPECT_EQ(controller->inputRegion(), QRegion(closed));
    ASSERT_TRUE(waitFor([&] { return xserver::inputShape(window()) == QList<QRect>{closed}; }));

    model().open();
    const QRect open(294 - 270, 0, 540, 186);
    EXPECT_EQ(controller->inputRegion(), QRegion(open));
    EXPECT_TRUE(waitFor([&] { return xserver::inputShape(window()) == QList<QRect>{open}; }));

    // Hidden and shown again, it keeps its region.
    panel().orderOut();
    panel().orderFront();
    EXPECT_TRUE(waitFor([&] { return xserver::isViewable(window()) && xserver::inputShape(window()) == QList<QRect>{open}; }));
}

TEST_F(PanelTest, KeyboardToggleTakesAndGivesBackTheKeyboard)
{
    const xcb_window_t before = xserver::focus();
    controller->toggle(true);
    EXPECT_TRUE(model().isOpen());
    EXPECT_TRUE(controller->keyboardForWholeNotch());
    ASSERT_TRUE(waitFor([&] { return hasKeyboard(); }));
    EXPECT_EQ(controller->keyboardTab(), std::nullopt);

    // Toggling an open, key panel closes it and gives the keyboard back.
    controller->toggle(true);
    EXPECT_FALSE(model().isOpen());
    ASSERT_TRUE(waitFor([&] { return !panel().isKey(); }));
    EXPECT_EQ(xserver::focus(), before);
    EXPECT_TRUE(xserver::isViewable(window()));
    EXPECT_FALSE(panel().allowsKey());

    // On an open panel that is not key: it stays open and becomes key for the whole notch.
    model().open();
    controller->toggle(true);
    EXPECT_TRUE(model().isOpen());
    EXPECT_TRUE(waitFor([&] { return hasKeyboard(); }));
}

TEST_F(PanelTest, PanelRefusesTheKeyboardUnlessAllowed)
{
    EXPECT_FALSE(panel().makeKeyWindow());
    // A click on the notch opens it but leaves the keyboard where it was.
    ASSERT_TRUE(xdotool({"mousemove", "960", "10", "click", "1"}));
    ASSERT_TRUE(waitFor([&] { return model().isOpen(); }));
    waitFor([] { return false; }, 100);
    EXPECT_FALSE(hasKeyboard());
}

TEST_F(PanelTest, ArrowsMoveOverTheTabsWithoutWrapping)
{
    rig.addTabs({"a", "b"});
    controller->toggle(true);
    ASSERT_TRUE(waitFor([&] { return hasKeyboard(); }));
    ASSERT_EQ(model().selectedTab(), u"home");

    press("Left");
    EXPECT_EQ(model().selectedTab(), u"home");
    press("Right");
    EXPECT_EQ(model().selectedTab(), u"a");
    press("Right");
    press("Right");
    EXPECT_EQ(model().selectedTab(), u"b");
    press("Left");
    EXPECT_EQ(model().selectedTab(), u"a");
    // Handled keys end at the notch.
    EXPECT_TRUE(spy.keys.isEmpty());
}

TEST_F(PanelTest, ModifiedKeysAndCapsLockPassThrough)
{
    rig.addTabs({"a"});
    controller->toggle(true);
    ASSERT_TRUE(waitFor([&] { return hasKeyboard(); }));

    press("shift+Right");
    press("ctrl+Right");
    EXPECT_EQ(model().selectedTab(), u"home");
    EXPECT_EQ(spy.keys, (QList<int>{Qt::Key_Shift, Qt::Key_Right, Qt::Key_Control, Qt::Key_Right}));

    spy.keys.clear();
    press("Caps_Lock");
    press("Right");
    press("Escape");
    press("Caps_Lock");
    EXPECT_EQ(model().selectedTab(), u"home");
    EXPECT_TRUE(model().isOpen());
    EXPECT_EQ(spy.keys, (QList<int>{Qt::Key_CapsLock, Qt::Key_Right, Qt::Key_Escape, Qt::Key_CapsLock}));

    press("Right");
    EXPECT_EQ(model().selectedTab(), u"a");
}

TEST_F(PanelTest, EscapeClosesAndDropsTheKeyboardStayingMapped)
{
    // The application the user works in keeps working afterwards.
    ClickWindow app(QRect(100, 500, 300, 200));
    app.show();
    ASSERT_TRUE(waitFor([&] { return xserver::isViewable(xserver::id(app)); }));
    ASSERT_TRUE(xdotool({"windowfocus", QString::number(xserver::id(app))}));
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == &app; }));

    controller->toggle(true);
    ASSERT_TRUE(waitFor([&] { return hasKeyboard(); }));
    press("Escape");
    EXPECT_FALSE(model().isOpen());
    ASSERT_TRUE(waitFor([&] { return !panel().isKey(); }));
    EXPECT_EQ(xserver::focus(), xserver::id(app));
    EXPECT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == &app; }));
    EXPECT_TRUE(xserver::isViewable(window()));
    EXPECT_FALSE(controller->keyboardForWholeNotch());

    // Its key monitor is gone: a key that still reaches the panel is not the notch's.
    rig.addTabs({"a"});
    model().open();
    QTest::keyClick(&panel(), Qt::Key_Right);
    EXPECT_EQ(model().selectedTab(), u"home");
    EXPECT_EQ(spy.keys.last(), Qt::Key_Right);
}

TEST_F(PanelTest, SpaceTogglesPlaybackOnlyOnHomeWithATrack)
{
    rig.addTabs({"a"});
    controller->toggle(true);
    ASSERT_TRUE(waitFor([&] { return hasKeyboard(); }));
    press("space");
    EXPECT_EQ(spy.keys, QList<int>{Qt::Key_Space});
    EXPECT_EQ(rig.nowPlaying.toggles, 0);

    rig.nowPlaying.hasTrack = true;
    spy.keys.clear();
    ASSERT_TRUE(xdotool({"key", "space"}));
    EXPECT_TRUE(waitFor([&] { return rig.nowPlaying.toggles == 1; }));
    EXPECT_TRUE(spy.keys.isEmpty());

    model().select(QStringLiteral("a"));
    press("space");
    EXPECT_EQ(spy.keys, QList<int>{Qt::Key_Space});
    EXPECT_EQ(rig.nowPlaying.toggles, 1);
}


TEST_F(PanelTest, TextFieldTakesTheKeyboardForItsTab)
{
    rig.addTabs({"clipboard", "b"});
    model().open();
    model().select(QStringLiteral("clipboard"));

    // An open request asked for the keyboard before the field existed: the field honours it.
    panel().setKeyboardRequested(true);
    std::unique_ptr<QQuickItem> field(addTextField(rig.desktop.engine(), &controller->hostingView()));
    ASSERT_TRUE(field);
    EXPECT_EQ(panel().textFieldObject(), field.get());
    EXPECT_FALSE(panel().keyboardRequested());
    ASSERT_TRUE(waitFor([&] { return hasKeyboard(); }));
    EXPECT_EQ(controller->keyboardTab(), u"clipboard");
    EXPECT_FALSE(controller->keyboardForWholeNotch());
    ASSERT_TRUE(waitFor([&] { return panel().activeFocusItem() && panel().activeFocusItem()->objectName() == u"input"; }));

    // Typing goes to the field: Escape and the arrows are its own while it edits.
    press("Escape");
    EXPECT_TRUE(model().isOpen());
    press("Right");
    EXPECT_EQ(model().selectedTab(), u"clipboard");

    // Another tab: the panel gives up the keyboard, and the notch closes with the pointer away.
    ASSERT_TRUE(xdotool({"mousemove", "100", "900"}));
    model().select(QStringLiteral("b"));
    ASSERT_TRUE(waitFor([&] { return !panel().isKey(); }));
    EXPECT_FALSE(model().isOpen());
    // Selecting back does not take it again.
    model().open();
    model().select(QStringLiteral("clipboard"));
    waitFor([] { return false; }, 50);
    EXPECT_FALSE(panel().isKey());

    // A click in the field takes it.
    ASSERT_TRUE(xdotool({"mousemove", "960", "75", "click", "1"}));
    EXPECT_TRUE(waitFor([&] { return hasKeyboard(); }));

    field.reset();
    EXPECT_EQ(panel().textField(), nullptr);
}

TEST_F(PanelTest, ResigningTheKeyboardClosesUnlessHovered)
{
    ClickWindow other(QRect(100, 500, 300, 200));
    other.show();
    ASSERT_TRUE(waitFor([&] { return xserver::isViewable(xserver::id(other)); }));

    // The pointer over the notch: clicking into another application keeps it open.
    ASSERT_TRUE(xdotool({"mousemove", "960", "10"}));
    ASSERT_TRUE(waitFor([&] { return model().isHovering(); }));
    controller->toggle(true);
    ASSERT_TRUE(waitFor([&] { return hasKeyboard(); }));
    ASSERT_TRUE(xdotool({"windowfocus", QString::number(xserver::id(other))}));
    ASSERT_TRUE(waitFor([&] { return !panel().isKey(); }));
    EXPECT_TRUE(model().isOpen());
    EXPECT_FALSE(panel().allowsKey());

    // A click into it, away from the notch: the notch closes at once.
    controller->toggle(true);
    ASSERT_TRUE(waitFor([&] { return hasKeyboard(); }));
    ASSERT_TRUE(xdotool({"mousemove", "200", "600", "click", "1"}));
    ASSERT_TRUE(waitFor([&] { return !panel().isKey(); }));
    EXPECT_FALSE(model().isOpen());
    EXPECT_EQ(other.clicks.size(), 1);
}

TEST_F(PanelTest, TheNotchsOwnMenusDoNotTakeTheKeyboardAway)
{
    controller->toggle(true);
    ASSERT_TRUE(waitFor([&] { return hasKeyboard(); }));
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    menu.popup(QPoint(900, 100));
    ASSERT_TRUE(waitFor([&] { return menu.isVisible() && QGuiApplication::focusWindow() != &panel(); }));
    EXPECT_TRUE(panel().isKey());
    EXPECT_TRUE(model().isOpen());

    menu.close();
    EXPECT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == &panel(); }));
    EXPECT_TRUE(panel().isKey());
    EXPECT_TRUE(model().isOpen());
}

TEST_F(PanelTest, ScrollOverTheNotchChangesTheVolume)
{
    ASSERT_TRUE(xdotool({"mousemove", "960", "10", "click", "4"}));
    ASSERT_TRUE(waitFor([&] { return rig.volume.value != 0.5f; }));
    EXPECT_GT(rig.volume.value, 0.5f);
}

TEST_F(PanelTest, ClicksOutsideTheNotchReachTheWindowBelow)
{
    // Shown after the panel, the other window is raised above it again at once.
    ClickWindow below(QRect(200, 0, 1500, 800));
    below.show();
    ASSERT_TRUE(waitFor([&] { return xserver::isViewable(xserver::id(below)); }));
    ASSERT_TRUE(waitFor([&] { return xserver::isAbove(window(), xserver::id(below)); }));

    ASSERT_TRUE(xdotool({"mousemove", "700", "100", "click", "1"}));
    ASSERT_TRUE(waitFor([&] { return below.clicks.size() == 1; }));
    EXPECT_EQ(below.clicks.first(), QPointF(700, 100));
    EXPECT_FALSE(model().isOpen());

    // Inside the panel's window but beside the notch.
    ASSERT_TRUE(xdotool({"mousemove", "1200", "20", "click", "1"}));
    ASSERT_TRUE(waitFor([&] { return below.clicks.size() == 2; }));

    ASSERT_TRUE(xdotool({"mousemove", "960", "10", "click", "1"}));
    ASSERT_TRUE(waitFor([&] { return model().isOpen(); }));
    EXPECT_EQ(below.clicks.size(), 2);

    // Raising the other window again does not cover the panel either.
    below.raise();
    ASSERT_TRUE(xdotool({"mousemove", "400", "100", "click", "1"}));
    ASSERT_TRUE(waitFor([&] { return below.clicks.size() == 3; }));
    EXPECT_TRUE(waitFor([&] { return xserver::isAbove(window(), xserver::id(below)); }));
}
