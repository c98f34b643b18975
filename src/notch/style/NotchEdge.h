#pragma once

#include "notch/style/NotchColor.h"

#include <QColor>

namespace tavik {

// A border along a shape, drawn inside it: a vertical gradient from top to bottom (a solid
// colour when both ends are equal). Width 0 is no border.
struct NotchEdge {
    qreal width = 0;
    QColor top;
    QColor bottom;

    bool isNone() const { return width <= 0; }
    bool operator==(const NotchEdge&) const = default;

    static NotchEdge none() { return {}; }
    static NotchEdge solid(qreal width, const QColor& c) { return {width, c, c}; }
    // The soft lit edge of cards, buttons and pills: white 0.18 at the top to 0.03 at the bottom.
    static NotchEdge lit() { return {0.5, whiteAt(0.18), whiteAt(0.03)}; }
};

} // namespace tavik
