#include "NotchRoundedShape.h"

#include <algorithm>
#include <cmath>

namespace tavik {

namespace {

// How far a continuous corner reaches along each side, in radii, and how close its control
// points sit to the corner (as a share of that reach): chosen so the curve meets the circle's
// midpoint while its curvature eases in from the sides.
constexpr qreal kReach = 1.28;
constexpr qreal kPull = 0.723;

} // namespace

NotchRoundedShape::NotchRoundedShape(QQuickItem* parent) : NotchPaintedShape(parent)
{
    connect(this, &NotchRoundedShape::shapeChanged, this, &NotchRoundedShape::outlineChanged);
}

void NotchRoundedShape::setCornerRadius(qreal r)
{
    r = std::isfinite(r) ? std::max(r, 0.0) : 0.0;
    if (radius_ == r)
        return;
    radius_ = r;
    Q_EMIT shapeChanged();
}

void NotchRoundedShape::setCapsule(bool on)
{
    if (capsule_ == on)
        return;
    capsule_ = on;
    Q_EMIT shapeChanged();
}

QPainterPath NotchRoundedShape::continuousRect(const QRectF& r, qreal radius)
{
    QPainterPath p;
    if (r.isEmpty())
        return p;
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    if (radius == 0) {
        p.addRect(r);
        return p;
    }
    const qreal ex = std::min(kReach * radius, r.width() / 2);
    const qreal ey = std::min(kReach * radius, r.height() / 2);
    const qreal cx = ex * (1 - kPull);
    const qreal cy = ey * (1 - kPull);
    const qreal l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();

    p.moveTo(l + ex, t);
    p.lineTo(rt - ex, t);
    p.cubicTo(rt - cx, t, rt, t + cy, rt, t + ey);
    p.lineTo(rt, b - ey);
    p.cubicTo(rt, b - cy, rt - cx, b, rt - ex, b);
    p.lineTo(l + ex, b);
    p.cubicTo(l + cx, b, l, b - cy, l, b - ey);
    p.lineTo(l, t + ey);
    p.cubicTo(l, t + cy, l + cx, t, l + ex, t);
    p.closeSubpath();
    return p;
}

qreal NotchRoundedShape::radiusIn(const QRectF& rect) const
{
    return capsule_ ? std::min(rect.width(), rect.height()) / 2 : radius_;
}

QPainterPath NotchRoundedShape::outline(const QRectF& rect) const
{
    return continuousRect(rect, radiusIn(rect));
}

QPainterPath NotchRoundedShape::edgePath(const QRectF& rect, qreal width) const
{
    // Inset by half the line, the radius with it; a capsule stays a capsule.
    const QRectF inset = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    const qreal radius = capsule_ ? std::min(inset.width(), inset.height()) / 2 : std::max(radius_ - width / 2, 0.0);
    return continuousRect(inset, radius);
}

} // namespace tavik
