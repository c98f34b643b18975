#include "app/core/Log.h"
#include "notch/NotchManager.h"
#include "notch/NotchPanel.h"
#include "notch/NotchViewModel.h"

#include "NotchDesktopSupport.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::test;

namespace {

// The notch manager over this session's real screens and pointer, as the app runs it.
class NotchDesktopTest : public ::testing::Test {
protected:
    NotchRig rig;
    LogCapture log;
    std::unique_ptr<NotchManager> manager;

    void SetUp() override
    {
        manager = rig.makeManager(true);
        manager->start();
        ASSERT_EQ(manager->controllers().size(), 1);
        ASSERT_TRUE(waitFor([&] { return xserver::isViewable(window()); }));
    }

    NotchWindowController& notch() const { return *manager->controllers().first(); }
    xcb_window_t window() const { return xserver::id(notch().panel()); }
};

} // namespace

TEST_F(NotchDesktopTest, OnePanelAtTheTopCentreOfTheScreen)
{
    EXPECT_EQ(xserver::geometry(window()), QRect(666, 0, 588, 224));
    const QString screen = QGuiApplication::primaryScreen()->name();
    EXPECT_TRUE(log.contains(QStringLiteral("Notch added on %1: virtual").arg(screen), QStringLiteral("notch")))
        << log.messages(QStringLiteral("notch")).join(u'\n').toStdString();
    EXPECT_TRUE(rig.center.hasVisibleNotch());
    // Not a client of any window manager: no task bar or pager lists it. Compositors and pagers
    // still read it as a dock on every desktop.
    EXPECT_FALSE(xserver::clientList().contains(window()));
    EXPECT_EQ(xserver::atomNames(window(), "_NET_WM_WINDOW_TYPE"), QStringList{"_NET_WM_WINDOW_TYPE_DOCK"});
    const QStringList state = xserver::atomNames(window(), "_NET_WM_STATE");
    for (const char* s : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_TRUE(state.contains(QLatin1String(s))) << s << " in " << state.join(u' ').toStdString();
}

TEST_F(NotchDesktopTest, ClicksBesideTheNotchReachTheWindowBelowAndAClickOnItOpensIt)
{
    ClickWindow below(QRect(200, 0, 1500, 800));
    below.show();
    ASSERT_TRUE(waitFor([&] { return xserver::isViewable(xserver::id(below)) && xserver::isAbove(window(), xserver::id(below)); }));

    // Within the panel's window, outside the notch.
    ASSERT_TRUE(xdotool({"mousemove", "700", "100", "click", "1"}));
    ASSERT_TRUE(waitFor([&] { return below.clicks.size() == 1; }));
    EXPECT_FALSE(notch().viewModel().isOpen());

    // The panel sees its own hover, even with no desktop-wide pointer.
    ASSERT_TRUE(xdotool({"mousemove", "960", "10"}));
    ASSERT_TRUE(waitFor([&] { return notch().viewModel().isHovering(); }));
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(waitFor([&] { return notch().viewModel().isOpen(); }));
    EXPECT_EQ(below.clicks.size(), 1);

    // Leaving the notch: it closes 0.15 s later.
    ASSERT_TRUE(xdotool({"mousemove", "300", "700"}));
    ASSERT_TRUE(waitFor([&] { return !notch().viewModel().isHovering(); }));
    rig.scheduler.advance(NotchViewModel::kCloseDelay);
    EXPECT_FALSE(notch().viewModel().isOpen());
}

TEST_F(NotchDesktopTest, AboveFullScreenWindowsAndOnEveryDesktop)
{
    ClickWindow full(QRect(0, 0, 1920, 1080));
    full.showFullScreen();
    ASSERT_TRUE(waitFor([&] { return xserver::isViewable(xserver::id(full)); }));
    full.requestActivate();
    ASSERT_TRUE(waitFor([&] { return xserver::isAbove(window(), xserver::id(full)); }));
    ASSERT_TRUE(xdotool({"mousemove", "960", "10", "click", "1"}));
    ASSERT_TRUE(waitFor([&] { return notch().viewModel().isOpen(); }));
    EXPECT_TRUE(full.clicks.isEmpty());

    if (!xserver::hasWindowManager())
        return;
    // Another desktop: the window manager hides its windows there, not the panel.
    ASSERT_TRUE(xdotool({"set_desktop", "1"}));
    ASSERT_TRUE(waitFor([&] { return !xserver::isViewable(xserver::id(full)); }));
    EXPECT_TRUE(xserver::isViewable(window()));
    ASSERT_TRUE(xdotool({"set_desktop", "0"}));
    EXPECT_TRUE(waitFor([&] { return xserver::isViewable(xserver::id(full)); }));
}
