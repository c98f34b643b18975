/*
 * Builds the notch outline as one closed path of lines and quadratic curves.
 */
#include "NotchShape.h"

namespace tavik {

QPainterPath NotchShape::path(const QRectF& r) const
{
    const qreal t = topCornerRadius;
    const qreal b = bottomCornerRadius;
    const qreal minX = r.left(), minY = r.top(), maxX = r.right(), maxY = r.bottom();

    QPainterPath p;
    p.moveTo(minX, minY);
    // The flare curves inwards from the full top width: with a top radius of 6, a rect 112 wide
    // has a body 100 wide.
    p.quadTo(minX + t, minY, minX + t, minY + t);
    p.lineTo(minX + t, maxY - b);
    p.quadTo(minX + t, maxY, minX + t + b, maxY);
    p.lineTo(maxX - t - b, maxY);
    p.quadTo(maxX - t, maxY, maxX - t, maxY - b);
    p.lineTo(maxX - t, minY + t);
    p.quadTo(maxX - t, minY, maxX, minY);
    p.closeSubpath();
    return p;
}

} // namespace tavik
