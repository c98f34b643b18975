/*
 * Runs a NotchManager on the rig's replaceable screens, settings, pointer and scheduler, and
 * checks which controllers it builds, keeps and drops. A test calls start() first, since there is
 * no manager before that, then changes the screen list, a setting or the pointer and reads the
 * controllers back by display id. The rig counts reads of the screen list, and that count stands
 * for the number of rebuilds. Debounced work runs only when the rig's scheduler is advanced, while
 * keyboard focus comes from the window system and has to be waited for.
 */
#include "app/core/Log.h"
#include "notch/NotchHostingView.h"
#include "notch/NotchManager.h"
#include "notch/NotchPanel.h"
#include "notch/NotchViewModel.h"

#include "NotchDesktopSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::test;
using namespace std::chrono_literals;

namespace {

// Side by side with ids 11 and 12: the right screen begins at x = 1600, where the left one ends.
// The tests look controllers up by these ids.
const ScreenInfo kLeft = FakeScreenList::plain("left", 11, {0, 0, 1600, 1000});
const ScreenInfo kRight = FakeScreenList::plain("right", 12, {1600, 0, 1280, 800});

// The rig is declared before the manager, so the manager is destroyed first, while the objects it
// was made from still exist.
class ManagerTest : public ::testing::Test {
protected:
    NotchRig rig;
    std::unique_ptr<NotchManager> manager;
    LogCapture log;

    void SetUp() override { parkPointer(); }

    // Screens and mode are set before the manager exists, so the first build already uses them and
    // the mode change causes no rebuild of its own.
    void start(QList<ScreenInfo> screens, DisplayMode mode = DisplayMode::All)
    {
        rig.screens.list = std::move(screens);
        rig.settings.setDisplayMode(mode);
        manager = rig.makeManager();
        manager->start();
    }
    // Runs the deletions a rebuild leaves for later.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Counts how often a controller was created for the left screen. A count that stays at 1 over
    // a rebuild shows that the old one was reused.
    int added() const { return log.count(QStringLiteral("Notch added on left: virtual"), QStringLiteral("notch")); }
};

} // namespace

TEST_F(ManagerTest, ChoosesScreensByDisplayMode)
{
    // The usable area starts 38 below the top, and 660 on either side of the housing leaves 1512 -
    // 1320 = 192 for the notch.
    ScreenInfo builtIn{QStringLiteral("built-in"), 21, QRectF(1600, 0, 1512, 982), QRectF(1600, 38, 1512, 944), 38, 660.0, 660.0};
    start({kLeft, builtIn}, DisplayMode::Automatic);
    // The screen with a camera housing, not the first one.
    ASSERT_EQ(manager->controllers().size(), 1);
    EXPECT_EQ(manager->controller(21)->viewModel().kind(), NotchGeometry::Kind::Hardware);
    EXPECT_TRUE(log.contains(QStringLiteral("Notch added on built-in: hardware"), QStringLiteral("notch")));

    // Without a camera housing on either screen, automatic mode falls back to the first screen, id
    // 11.
    rig.screens.list = {kLeft, kRight};
    manager->rebuild();
    EXPECT_NE(manager->controller(11), nullptr);
    EXPECT_EQ(manager->controllers().size(), 1);

    // A new display mode takes effect inside the setter, so the controllers can be checked without
    // advancing the scheduler.
    rig.settings.setDisplayMode(DisplayMode::All);
    EXPECT_EQ(manager->controllers().size(), 2);
    rig.settings.setDisplayMode(DisplayMode::Primary);
    EXPECT_EQ(manager->controllers(), QList<NotchWindowController*>{manager->controller(11)});

    // A screen without a display id gets no notch; with no screens there are none.
    ScreenInfo unnamed = kRight;
    unnamed.displayID.reset();
    rig.screens.list = {unnamed};
    manager->rebuild();
    EXPECT_TRUE(manager->controllers().isEmpty());
    EXPECT_FALSE(rig.center.hasVisibleNotch());
    EXPECT_FALSE(manager->isAnyOpen());
}

TEST_F(ManagerTest, RebuildReusesTheControllerOfAKeptScreen)
{
    start({kLeft, kRight});
    ASSERT_EQ(manager->controllers().size(), 2);
    NotchWindowController* left = manager->controller(11);
    // This controller is going to be deleted, so it is held by a QPointer, which turns null then.
    // The left one survives every rebuild of this test and can be a plain pointer.
    QPointer<NotchWindowController> right = manager->controller(12);
    // Panels are 588 wide and centred on their screen: (1600 - 588) / 2 = 506, and (1280 - 588) /
    // 2 = 346 from the right screen's own left edge.
    EXPECT_EQ(left->panel().geometry(), QRect(506, 0, 588, 224));
    EXPECT_EQ(right->panel().geometry(), QRect(1600 + 346, 0, 588, 224));
    left->viewModel().open();
    ASSERT_EQ(added(), 1);

    // At once, no debounce: the other screen's panel goes, the first keeps its open notch.
    const int reads = rig.screens.reads;
    rig.settings.setDisplayMode(DisplayMode::Primary);
    EXPECT_EQ(rig.screens.reads, reads + 1);
    EXPECT_EQ(manager->controllers(), QList<NotchWindowController*>{left});
    EXPECT_TRUE(left->viewModel().isOpen());
    // Dropped from the list and hidden, but not yet deleted: the deletion waits for settle(). The
    // assertion guards the dereference on the next line.
    ASSERT_TRUE(right);
    EXPECT_FALSE(right->panel().isVisible());
    settle();
    EXPECT_FALSE(right);
    EXPECT_EQ(added(), 1);

    // The same screen moved: the geometry and the frame follow, still no new controller.
    rig.screens.list = {FakeScreenList::plain("left", 11, {0, 100, 1920, 1080})};
    manager->rebuild();
    EXPECT_EQ(manager->controller(11), left);
    EXPECT_EQ(left->viewModel().geometry().screenFrame, QRectF(0, 100, 1920, 1080));
    // Centred on the new width, (1920 - 588) / 2 = 666, and at the top of a screen that now begins
    // at y = 100.
    EXPECT_EQ(left->panel().geometry(), QRect(666, 100, 588, 224));
    EXPECT_EQ(added(), 1);

    // Settings that are not build settings leave the windows alone.
    const int before = rig.screens.reads;
    // The unchanged read count proves that neither setting led to a rebuild, not even one that
    // reused everything.
    rig.settings.setHoverDelay(0.5);
    rig.settings.setShowTimer(false);
    EXPECT_EQ(rig.screens.reads, before);
}

TEST_F(ManagerTest, ScreenChangesAndWakesAreDebounced)
{
    start({kLeft});
    const int reads = rig.screens.reads;
    // Five within 0.1 s: one rebuild, 0.25 s after the fifth.
    for (int i = 0; i < 5; ++i) {
        // The signals come at 0, 20, 40, 60 and 80 ms. Each restarts the wait, so the rebuild is
        // due at 80 + 250 = 330 ms and not at 250 ms.
        if (i > 0)
            rig.scheduler.advance(20ms);
        Q_EMIT rig.screens.screensChanged();
    }
    rig.scheduler.advance(249ms);
    EXPECT_EQ(rig.screens.reads, reads);
    rig.scheduler.advance(1ms);
    EXPECT_EQ(rig.screens.reads, reads + 1);
    // A further second shows that the first four signals left no rebuild of their own behind.
    rig.scheduler.advance(1s);
    EXPECT_EQ(rig.screens.reads, reads + 1);

    rig.screens.list = {kLeft, kRight};
    // Replacing the list tells the manager nothing. The wake notification does, and it goes
    // through the same 250 ms wait, so the second screen is not picked up yet.
    rig.workspace.post(kWorkspaceDidWakeNotification);
    EXPECT_EQ(manager->controllers().size(), 1);
    rig.scheduler.advance(250ms);
    EXPECT_EQ(manager->controllers().size(), 2);

    // A manager that is gone never rebuilds.
    Q_EMIT rig.screens.screensChanged();
    // Destroyed while a rebuild is pending, which must be dropped with it. The two extra reads are
    // those of the burst and of the wake.
    manager.reset();
    rig.scheduler.advance(1s);
    EXPECT_EQ(rig.screens.reads, reads + 2);
}

TEST_F(ManagerTest, FullScreenDisplaysHideTheirNotch)
{
    rig.settings.setHideInFullscreen(true);
    start({kLeft, kRight});
    NotchWindowController* left = manager->controller(11);
    left->viewModel().open();

    // The set holds the ids of the displays that are in full screen. Hiding also closes an open
    // notch, and showing it again later does not reopen it.
    rig.fullscreen->set({11});
    EXPECT_TRUE(left->isHidden());
    EXPECT_FALSE(left->viewModel().isOpen());
    EXPECT_FALSE(left->panel().isVisible());
    // The right screen's notch is still there, and one visible notch is enough.
    EXPECT_TRUE(rig.center.hasVisibleNotch());
    // Hidden notches get no pointer.
    manager->pointerMoved(QPointF(800, 5), PointerEventType::MouseMoved);
    // The same point does hover this notch while it is shown, as the routing test checks.
    EXPECT_FALSE(left->viewModel().isHovering());

    rig.fullscreen->set({11, 12});
    EXPECT_FALSE(rig.center.hasVisibleNotch());
    // Hidden notches are no candidates, so there is no fallback to the first one either.
    EXPECT_EQ(manager->controllerUnderMouse(), nullptr);

    // Turning the setting off rebuilds and shows them again, closed.
    rig.settings.setHideInFullscreen(false);
    EXPECT_FALSE(left->isHidden());
    EXPECT_TRUE(left->panel().isVisible());
    EXPECT_FALSE(left->viewModel().isOpen());
    EXPECT_TRUE(rig.center.hasVisibleNotch());
}

TEST_F(ManagerTest, ScreenCaptureHidingIsReportedUnsupportedOnce)
{
    const QString unsupported = QStringLiteral("Hiding the notch from screen capture is not supported on X11");
    start({kLeft});
    // Starting with the setting off logs nothing; the message belongs to switching it on.
    EXPECT_EQ(log.count(unsupported), 0);
    rig.settings.setHideFromScreenCapture(true);
    rig.settings.setHideFromScreenCapture(false);
    rig.settings.setHideFromScreenCapture(true);
    // Switched on twice but reported once: the manager remembers that it has already said so.
    EXPECT_EQ(log.count(unsupported), 1);
    // The setting keeps the user's choice although it has no effect here, and the manager records
    // it among the settings it was built with.
    EXPECT_TRUE(rig.settings.hideFromScreenCapture());
    EXPECT_EQ(manager->builtWith()->hideFromScreenCapture, true);
}

TEST_F(ManagerTest, RoutesThePointerAndFindsTheNotchUnderIt)
{
    start({kLeft, kRight}, DisplayMode::Primary);
    NotchWindowController* left = manager->controller(11);
    manager->pointerMoved(QPointF(800, 5), PointerEventType::MouseMoved);
    EXPECT_TRUE(left->viewModel().isHovering());
    manager->pointerMoved(QPointF(800, 500), PointerEventType::MouseMoved);
    EXPECT_FALSE(left->viewModel().isHovering());

    // With primary and the pointer on the second screen: the first screen's notch.
    rig.pointer.at = QPointF(2000, 300);
    EXPECT_EQ(manager->controllerUnderMouse(), left);
    rig.settings.setDisplayMode(DisplayMode::All);
    // The pointer only has to be on the screen, not on the notch: (2000, 300) lies within the
    // right screen's 1600 to 2880 but far below its panel.
    EXPECT_EQ(manager->controllerUnderMouse(), manager->controller(12));
    rig.pointer.at = QPointF(-50, -50);
    // A pointer outside all screens, or an unknown position as below, falls back to the first
    // notch, so the shortcut still has something to toggle.
    EXPECT_EQ(manager->controllerUnderMouse(), left);
    rig.pointer.at.reset();
    EXPECT_EQ(manager->controllerUnderMouse(), left);

    // The shortcut toggles that notch, taking the keyboard.
    rig.pointer.at = QPointF(2000, 300);
    manager->toggleFromShortcut();
    NotchWindowController* right = manager->controller(12);
    EXPECT_TRUE(right->viewModel().isOpen());
    EXPECT_TRUE(right->keyboardForWholeNotch());
    EXPECT_TRUE(waitFor([&] { return right->panel().isKey(); }));
    EXPECT_TRUE(manager->isAnyOpen());
}

TEST_F(ManagerTest, OpenAndCloseRequestsFromTheActivityCenter)
{
    rig.addTabs({"clipboard"});
    start({kLeft, kRight});
    // Puts the pointer on the left screen, which makes its notch the one that requests go to.
    rig.pointer.at = QPointF(100, 100);
    NotchWindowController* left = manager->controller(11);

    // The requested id is taken as it is, visible or not.
    rig.center.onOpenRequest(QStringLiteral("timer"), false);
    EXPECT_TRUE(left->viewModel().isOpen());
    // No tab with the id timer was added, yet it becomes the selected one.
    EXPECT_EQ(left->viewModel().selectedTab(), u"timer");
    EXPECT_FALSE(left->panel().keyboardRequested());

    // With focus and no text field: the request waits for one.
    rig.center.onOpenRequest(QStringLiteral("clipboard"), true);
    EXPECT_EQ(left->viewModel().selectedTab(), u"clipboard");
    EXPECT_TRUE(left->panel().keyboardRequested());
    EXPECT_FALSE(manager->controller(12)->viewModel().isOpen());

    // With a text field there: the field takes the keyboard, the pending request stays as it was.
    left->panel().setKeyboardRequested(false);
    // The old request had to be cleared before this, because a new field takes the keyboard if one
    // is pending. Now only the next request can make the panel key.
    std::unique_ptr<QQuickItem> field(addTextField(rig.desktop.engine(), &left->hostingView()));
    ASSERT_TRUE(field);
    rig.center.onOpenRequest(QStringLiteral("clipboard"), true);
    ASSERT_TRUE(waitFor([&] { return left->panel().isKey(); }));
    EXPECT_EQ(left->keyboardTab(), u"clipboard");
    EXPECT_FALSE(left->panel().keyboardRequested());
    // Opens the second notch too, so the close request has to reach every notch and not just the
    // one under the pointer.
    manager->controller(12)->viewModel().open();
    rig.center.onCloseRequest();
    EXPECT_FALSE(manager->isAnyOpen());
    // The permission to be key ends at once, but the loss of focus arrives later from the window
    // system, hence the wait below.
    EXPECT_FALSE(left->panel().allowsKey());
    EXPECT_FALSE(left->panel().keyboardRequested());
    EXPECT_TRUE(waitFor([&] { return !left->panel().isKey(); }));
    EXPECT_TRUE(left->panel().isVisible());

    // Nothing visible: requests are ignored.
    rig.screens.list = {};
    // Removes both controllers, so left must not be used from here on.
    manager->rebuild();
    rig.center.onOpenRequest(QStringLiteral("clipboard"), true);
    manager->toggleFromShortcut();
    EXPECT_FALSE(manager->isAnyOpen());
}
