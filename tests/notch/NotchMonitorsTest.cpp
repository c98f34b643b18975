/*
 * Repeats the switch from all displays to the primary one on a real X server with two monitors,
 * and compares what the server reports about the windows with what the manager holds.
 */
#include "app/core/Log.h"
#include "notch/NotchManager.h"
#include "notch/NotchPanel.h"
#include "notch/NotchViewModel.h"

#include "NotchDesktopSupport.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::test;

// Runs on an Xvfb split into monitors L and R (1920 x 1080 each, side by side) before start.
TEST(NotchMonitors, AllMakesTwoPanelsAndPrimaryRebuildsAtOnce)
{
    // The numbers below depend on this layout, so a different one ends the test here.
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    ASSERT_EQ(QGuiApplication::primaryScreen()->name(), u"L");
    NotchRig rig;
    LogCapture log;
    rig.settings.setDisplayMode(DisplayMode::All);
    auto manager = rig.makeManager(true);
    manager->start();

    // Has to stop the test on failure, because at(1) needs a second controller.
    ASSERT_EQ(manager->controllers().size(), 2);
    NotchWindowController* left = manager->controllers().at(0);
    QPointer<NotchWindowController> right = manager->controllers().at(1);
    ASSERT_TRUE(waitFor([&] { return xserver::isViewable(xserver::id(left->panel())) && xserver::isViewable(xserver::id(right->panel())); }));
    EXPECT_EQ(xserver::geometry(xserver::id(left->panel())), QRect(666, 0, 588, 224));
    // Centred on the second monitor: 1920 + (1920 - 588) / 2 = 2586.
    EXPECT_EQ(xserver::geometry(xserver::id(right->panel())), QRect(2586, 0, 588, 224));
    EXPECT_TRUE(log.contains(QStringLiteral("Notch added on L: virtual")));
    EXPECT_TRUE(log.contains(QStringLiteral("Notch added on R: virtual")));
    left->viewModel().open();

    // Read before the switch, since the panel is gone afterwards and its window can then only be
    // asked about by id.
    const xcb_window_t rightWindow = xserver::id(right->panel());
    rig.settings.setDisplayMode(DisplayMode::Primary);
    EXPECT_EQ(manager->controllers(), QList<NotchWindowController*>{left});
    EXPECT_TRUE(left->viewModel().isOpen());
    EXPECT_EQ(log.count(QStringLiteral("Notch added on L: virtual")), 1);
    // Waits for both ends: the controller's deferred deletion in this process and the window's
    // disappearance on the server.
    EXPECT_TRUE(waitFor([&] { return !right && !xserver::isViewable(rightWindow); }));
    EXPECT_EQ(xserver::geometry(xserver::id(left->panel())), QRect(666, 0, 588, 224));
}
