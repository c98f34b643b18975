/*
 * Stores the two corner radii and, on a real change, emits shapeChanged, which the constructor
 * chains to the inherited outlineChanged so that both setters announce a new outline.
 */
#include "NotchShapeItem.h"

namespace tavik {

NotchShapeItem::NotchShapeItem(QQuickItem* parent) : NotchPaintedShape(parent)
{
    connect(this, &NotchShapeItem::shapeChanged, this, &NotchShapeItem::outlineChanged);
}

void NotchShapeItem::setTopCornerRadius(qreal r)
{
    if (shape_.topCornerRadius == r)
        return;
    shape_.topCornerRadius = r;
    Q_EMIT shapeChanged();
}

void NotchShapeItem::setBottomCornerRadius(qreal r)
{
    if (shape_.bottomCornerRadius == r)
        return;
    shape_.bottomCornerRadius = r;
    Q_EMIT shapeChanged();
}

} // namespace tavik
