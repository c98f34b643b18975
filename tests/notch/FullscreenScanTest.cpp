/*
 * Runs scanFullscreen over a table of window rectangles, layers and displays and compares the
 * returned display ids. Several rows come in pairs, one inside and one outside a tolerance, so
 * that a shifted limit fails one of them. A menu bar at the top of a display rules that display
 * out, wherever it stands in the window list.
 */
#include "notch/FullscreenScan.h"

#include <gtest/gtest.h>

using namespace tavik;

namespace {

const DisplayRecord kLeft{1, QRectF(0, 0, 1920, 1080), 0};
const DisplayRecord kRight{2, QRectF(1920, 0, 1920, 1080), 0};
// The last number is the height of the camera housing: a window from y = 32 with height 950 ends
// at 982, the bottom of this display, and counts as full screen.
const DisplayRecord kHousing{3, QRectF(0, 0, 1512, 982), 32};

WindowRecord normal(QRectF r) { return {kNormalWindowLayer, r}; }
WindowRecord menuBar(QRectF r) { return {kMenuBarLayer, r}; }

struct ScanCase {
    const char* name;
    QList<WindowRecord> windows;
    QList<DisplayRecord> displays;
    QSet<quint32> expected;
};

class FullscreenScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(FullscreenScanTable, findsTheDisplaysThatShowAFullScreenWindow)
{
    const ScanCase& c = GetParam();
    EXPECT_EQ(scanFullscreen(c.windows, c.displays), c.expected) << c.name;
}

// A difference of 2 is too much for the width, the left edge or the top edge, and 1 is too much
// for the bottom. In the row that starts 1 lower, 1 + 1079 = 1080 keeps the bottom in place, so it
// tests the top edge alone.
INSTANTIATE_TEST_SUITE_P(Cases, FullscreenScanTable,
    ::testing::Values(ScanCase{"covering window", {normal({0, 0, 1920, 1080})}, {kLeft}, {1}},
        ScanCase{"no windows at all", {}, {kLeft}, {}},
        ScanCase{"1.5 narrower still counts", {normal({0, 0, 1918.5, 1080})}, {kLeft}, {1}},
        ScanCase{"2 narrower does not", {normal({0, 0, 1918, 1080})}, {kLeft}, {}},
        ScanCase{"left edge 1.9 off counts", {normal({1.9, 0, 1920, 1080})}, {kLeft}, {1}},
        ScanCase{"left edge 2 off does not", {normal({2, 0, 1920, 1080})}, {kLeft}, {}},
        ScanCase{"bottom 0.5 short counts", {normal({0, 0, 1920, 1079.5})}, {kLeft}, {1}},
        ScanCase{"bottom 1 short does not", {normal({0, 0, 1920, 1079})}, {kLeft}, {}},
        ScanCase{"starting 1 below the top counts", {normal({0, 1, 1920, 1079})}, {kLeft}, {1}},
        ScanCase{"starting 2 below the top does not", {normal({0, 2, 1920, 1078})}, {kLeft}, {}},
        ScanCase{"starting below the camera housing", {normal({0, 32, 1512, 950})}, {kHousing}, {3}},
        ScanCase{"zoomed under a menu bar", {menuBar({0, 0, 1920, 28}), normal({0, 28, 1920, 1052})}, {kLeft}, {}},
        ScanCase{"full size but a menu bar shows", {normal({0, 0, 1920, 1080}), menuBar({0, 0, 1920, 28})}, {kLeft}, {}},
        ScanCase{"a dock at the bottom is no menu bar", {menuBar({0, 1040, 1920, 40}), normal({0, 0, 1920, 1080})}, {kLeft}, {1}},
        ScanCase{"a floating window is not normal", {{kFloatingWindowLayer, {0, 0, 1920, 1080}}}, {kLeft}, {}},
        ScanCase{"second display only", {normal({1920, 0, 1920, 1080}), normal({100, 100, 800, 600})}, {kLeft, kRight}, {2}},
        ScanCase{"menu bar on the other display only", {menuBar({0, 0, 1920, 28}), normal({1920, 0, 1920, 1080})}, {kLeft, kRight}, {2}},
        ScanCase{"both displays", {normal({0, 0, 1920, 1080}), normal({1920, 0, 1920, 1080})}, {kLeft, kRight}, {1, 2}},
        ScanCase{"a bar 1 below the top is no menu bar", {menuBar({0, 1, 1920, 28}), normal({0, 0, 1920, 1080})}, {kLeft}, {1}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) {
        // GoogleTest wants letters, digits and underscores in test names, so "1.5 narrower still
        // counts" becomes 1_5_narrower_still_counts. Two rows whose names differ in punctuation
        // alone would collide.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

} // namespace
