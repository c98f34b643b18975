/*
 * Checks the ids that tell displays apart: the one found for a live screen under X11, and the hash
 * made from a name and serial number.
 */
#include "platform/DisplayIdentity.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace tavik;

TEST(DisplayIdentity, RealScreensHaveTheirRandROutput)
{
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const auto id = displayID(screen);
    ASSERT_TRUE(id.has_value());
    // An output id, not the name's hash.
    EXPECT_NE(*id, displayIDFromName(screen->name(), screen->serialNumber()));
    EXPECT_EQ(displayID(screen), id);
    EXPECT_EQ(displayID(nullptr), std::nullopt);
}

TEST(DisplayIdentity, NameHashIsStable)
{
    // Two calls in one run can only show that the hash is repeatable. The fixed number below is
    // what catches a changed algorithm, as both sides here would change together.
    EXPECT_EQ(displayIDFromName(QStringLiteral("DP-1"), QStringLiteral("123")), displayIDFromName(QStringLiteral("DP-1"), QStringLiteral("123")));
    EXPECT_NE(displayIDFromName(QStringLiteral("DP-1"), QStringLiteral("123")), displayIDFromName(QStringLiteral("DP-2"), QStringLiteral("123")));
    // Ids key stored per-display values: the hash must not change between versions.
    EXPECT_EQ(displayIDFromName(QStringLiteral("a"), QString()), 623167186u);
}
