#pragma once

#include <QPainterPath>
#include <QRectF>

namespace tavik {

// The outline of the notch in a rectangle: full width along the top edge, flaring outwards at
// the two top corners (radius T, so the body below is inset by T on each side) and rounded at
// the two bottom corners (radius B). The radii are used as given; radii that do not fit make
// the side or bottom lines run backwards, and callers choose ones that fit.
struct NotchShape {
    qreal topCornerRadius = 0;
    qreal bottomCornerRadius = 0;

    // One closed subpath: down the left side, along the bottom, up the right side, back along
    // the top. Every curve is quadratic.
    QPainterPath path(const QRectF& rect) const;

    bool operator==(const NotchShape&) const = default;
};

} // namespace tavik
