/*
 * Pins how a screen's description decides the kind of notch, its closed size and when two
 * geometries are equal. A table of screens runs through NotchGeometry::make, then two screens are
 * compared with one property changed at a time.
 */
#include "notch/NotchGeometry.h"

#include <gtest/gtest.h>

using namespace tavik;

TEST(NotchGeometry, KindAndClosedSize)
{
    struct Case {
        const char* name;
        ScreenInfo screen;
        bool simulate;
        NotchGeometry::Kind kind;
        QSizeF size;
    };
    const QRectF frame(0, 0, 1600, 1000);
    // A screen with an inset at the top and a strip on either side of the housing. On the 1600
    // wide frame, strips of 700 and 700 leave a notch of 1600 - 700 - 700 = 200.
    const auto housing = [&](std::optional<double> left, std::optional<double> right, double top = 32) {
        ScreenInfo s{QStringLiteral("s"), 1, frame, frame.adjusted(0, top, 0, 0), top, left, right};
        return s;
    };
    // A panel takes space from the visible frame only; the inset stays 0 and there are no strips.
    const auto plain = [&](double panel) {
        return ScreenInfo{QStringLiteral("s"), 1, frame, frame.adjusted(0, panel, 0, 0), 0, std::nullopt, std::nullopt};
    };
    // Hardware needs both strips and an inset, and then simulate changes nothing. A virtual notch
    // is as high as the space taken at the top, here 32 or 25, and 24 when nothing is taken. A
    // simulated one keeps 185 x 32 whatever the panel.
    const std::vector<Case> cases{
        {"housing", housing(700, 700), false, NotchGeometry::Kind::Hardware, {200, 32}},
        {"housing wins over simulate", housing(700, 700), true, NotchGeometry::Kind::Hardware, {200, 32}},
        {"no right strip, simulated", housing(700, std::nullopt), true, NotchGeometry::Kind::Simulated, {185, 32}},
        {"no right strip", housing(700, std::nullopt), false, NotchGeometry::Kind::Virtual, {190, 32}},
        {"no inset", housing(700, 700, 0), false, NotchGeometry::Kind::Virtual, {190, 24}},
        {"top panel of 25", plain(25), false, NotchGeometry::Kind::Virtual, {190, 25}},
        {"no top panel", plain(0), false, NotchGeometry::Kind::Virtual, {190, 24}},
        {"simulated", plain(25), true, NotchGeometry::Kind::Simulated, {185, 32}},
    };
    for (const Case& c : cases) {
        const NotchGeometry g = NotchGeometry::make(c.screen, c.simulate);
        EXPECT_EQ(g.kind, c.kind) << c.name;
        EXPECT_EQ(g.closedSize, c.size) << c.name;
        EXPECT_EQ(g.screenFrame, frame) << c.name;
    }
}

TEST(NotchGeometry, EqualityAndNames)
{
    ScreenInfo s{QStringLiteral("s"), 1, QRectF(0, 0, 1920, 1080), QRectF(0, 30, 1920, 1050)};
    const NotchGeometry a = NotchGeometry::make(s, false);
    // The size stays the same, so position alone must make the two differ.
    s.frame.moveLeft(1920);
    s.visibleFrame.moveLeft(1920);
    const NotchGeometry b = NotchGeometry::make(s, false);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == NotchGeometry::make(ScreenInfo{QStringLiteral("other"), 2, QRectF(0, 0, 1920, 1080), QRectF(0, 30, 1920, 1050)}, false));
    EXPECT_EQ(toString(NotchGeometry::Kind::Virtual), u"virtual");
    EXPECT_EQ(toString(NotchGeometry::Kind::Hardware), u"hardware");
    EXPECT_EQ(toString(NotchGeometry::Kind::Simulated), u"simulated");
}
