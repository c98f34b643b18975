#include "notch/style/NotchFormStyle.h"
#include "notch/style/NotchShape.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tavik;

namespace {

// The on-curve points of a path in order (moves, line ends and curve ends).
std::vector<QPointF> onCurvePoints(const QPainterPath& p)
{
    std::vector<QPointF> out;
    for (int i = 0; i < p.elementCount(); ++i) {
        const auto e = p.elementAt(i);
        if (e.type == QPainterPath::MoveToElement || e.type == QPainterPath::LineToElement)
            out.emplace_back(e.x, e.y);
        else if (e.type == QPainterPath::CurveToElement)
            out.emplace_back(p.elementAt(i + 2).x, p.elementAt(i + 2).y);
    }
    return out;
}

struct Curve {
    QPointF start, c1, c2, end;
};

std::vector<Curve> curves(const QPainterPath& p)
{
    std::vector<Curve> out;
    for (int i = 1; i < p.elementCount(); ++i)
        if (p.elementAt(i).type == QPainterPath::CurveToElement)
            out.push_back({p.elementAt(i - 1), p.elementAt(i), p.elementAt(i + 1), p.elementAt(i + 2)});
    return out;
}

QPointF dir(QPointF from, QPointF to)
{
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    return len > 0 ? d / len : QPointF();
}

void expectNear(QPointF a, QPointF b, const char* what)
{
    EXPECT_NEAR(a.x(), b.x(), 1e-9) << what;
    EXPECT_NEAR(a.y(), b.y(), 1e-9) << what;
}

} // namespace

TEST(NotchShape, OutlineRunsDownLeftAlongBottomUpRightAndBack)
{
    const QRectF r(10, 0, 200, 40);
    const NotchShape shape{6, 12};
    const QPainterPath p = shape.path(r);

    const std::vector<QPointF> expected{
        {10, 0},   {16, 6},   {16, 28}, {28, 40}, // move, left flare, left side, bottom-left corner
        {192, 40}, {204, 28}, {204, 6}, {210, 0}, // bottom, bottom-right corner, right side, right flare
        {10, 0},                                  // closing top edge
    };
    const auto points = onCurvePoints(p);
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        expectNear(points[i], expected[i], "on-curve point");

    // Each curve leaves and arrives along the sides it joins: the flares leave the top edge
    // horizontally and arrive vertically; the bottom corners turn from vertical to horizontal
    // and back.
    const auto c = curves(p);
    ASSERT_EQ(c.size(), 4u);
    expectNear(dir(c[0].start, c[0].c1), {1, 0}, "left flare leaves the top");
    expectNear(dir(c[0].c2, c[0].end), {0, 1}, "left flare arrives downwards");
    expectNear(dir(c[1].start, c[1].c1), {0, 1}, "bottom-left leaves downwards");
    expectNear(dir(c[1].c2, c[1].end), {1, 0}, "bottom-left arrives rightwards");
    expectNear(dir(c[2].start, c[2].c1), {1, 0}, "bottom-right leaves rightwards");
    expectNear(dir(c[2].c2, c[2].end), {0, -1}, "bottom-right arrives upwards");
    expectNear(dir(c[3].start, c[3].c1), {0, -1}, "right flare leaves upwards");
    expectNear(dir(c[3].c2, c[3].end), {1, 0}, "right flare arrives at the top");
    // Quadratic curves: both cubic controls lie on the segments to the one quadratic control.
    expectNear(c[0].c1, {10 + 6 * 2.0 / 3, 0}, "left flare control");
}

TEST(NotchShape, CornerCases)
{
    struct Probe {
        QPointF point;
        bool inside;
    };
    struct Case {
        const char* name;
        NotchShape shape;
        std::vector<Probe> probes;
    };
    // A 100 x 40 rectangle at the origin.
    const std::vector<Case> cases{
        {"no radii: the rectangle", {0, 0},
         {{{0.5, 0.5}, true}, {{99.5, 0.5}, true}, {{0.5, 39.5}, true}, {{99.5, 39.5}, true}, {{50, 40.5}, false}}},
        {"flares, square bottom", {10, 0},
         {{{5, 0.5}, true},     // under the top edge, inside the left flare
          {{5, 5}, false},      // below the flare's curve
          {{95, 0.5}, true},    // and inside the right one
          {{10.5, 39.5}, true}, // square bottom-left corner of the inset body
          {{9.5, 20}, false}}},
        {"square top, round bottom", {0, 12},
         {{{0.5, 0.5}, true}, {{99.5, 0.5}, true}, {{1, 39}, false}, {{12, 39.5}, true}}},
    };
    for (const Case& c : cases) {
        QPainterPath p = c.shape.path(QRectF(0, 0, 100, 40));
        p.setFillRule(Qt::WindingFill);
        for (const Probe& probe : c.probes)
            EXPECT_EQ(p.contains(probe.point), probe.inside) << c.name << " at " << probe.point.x() << "," << probe.point.y();
        EXPECT_EQ(p.boundingRect(), QRectF(0, 0, 100, 40)) << c.name;
    }
}

TEST(NotchShape, RadiiThatDoNotFitAreUsedUnchanged)
{
    // T + B beyond half the width and B beyond the height: the same steps run backwards.
    const auto points = onCurvePoints(NotchShape{30, 50}.path(QRectF(0, 0, 100, 40)));
    ASSERT_EQ(points.size(), 9u);
    expectNear(points[2], {30, -10}, "left side ends above the top");
    expectNear(points[3], {80, 40}, "bottom-left corner ends");
    expectNear(points[4], {20, 40}, "bottom runs backwards");
}

TEST(NotchFormStyle, RadiiShadowAndRimOfEachForm)
{
    struct Case {
        NotchForm form;
        qreal height;
        qreal top, bottom, extraWidth, shadowOpacity, shadowRadius, shadowOffsetY, rimOpacity;
    };
    const std::vector<Case> cases{
        {NotchForm::Open, 180, 14, 32, 28, 0.5, 20, 10, 1},
        {NotchForm::Peek, 90, 8, 18, 16, 0.5, 12, 5, 1},
        {NotchForm::Closed, 24, 6, 9.6, 12, 0, 12, 5, 0},
        {NotchForm::Closed, 28, 6, 11.2, 12, 0, 12, 5, 0}, // grown while hovering
        {NotchForm::Closed, 32, 6, 12, 12, 0, 12, 5, 0},
        {NotchForm::Closed, 40, 6, 12, 12, 0, 12, 5, 0},
    };
    for (const Case& c : cases) {
        const NotchFormStyle s = NotchFormStyle::of(c.form, c.height);
        const auto name = QStringLiteral("form %1 at %2").arg(int(c.form)).arg(c.height).toStdString();
        EXPECT_DOUBLE_EQ(s.topCornerRadius(), c.top) << name;
        EXPECT_NEAR(s.bottomCornerRadius(), c.bottom, 1e-12) << name;
        EXPECT_DOUBLE_EQ(s.extraWidth(), c.extraWidth) << name;
        EXPECT_DOUBLE_EQ(s.shadowOpacity, c.shadowOpacity) << name;
        EXPECT_DOUBLE_EQ(s.shadowRadius, c.shadowRadius) << name;
        EXPECT_DOUBLE_EQ(s.shadowOffsetY, c.shadowOffsetY) << name;
        EXPECT_DOUBLE_EQ(s.rimOpacity, c.rimOpacity) << name;
    }
}
