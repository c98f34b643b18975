/*
 * Clips to the outline, filled by winding so that parts overlapping in the same direction stay
 * inside, before the base item paints.
 */
#include "ClippedNotchShape.h"

#include <QPainter>

namespace tavik {

void ClippedNotchShape::paint(QPainter* painter)
{
    QPainterPath clip = outline();
    clip.setFillRule(Qt::WindingFill);
    painter->setClipPath(clip, Qt::IntersectClip);
    NotchShapeItem::paint(painter);
}

} // namespace tavik
