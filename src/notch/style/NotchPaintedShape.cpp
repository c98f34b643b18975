/*
 * Paints an item by filling the outline its subclass supplies and stroking a border over it, and
 * answers hit tests from the same outline. Setters emit appearanceChanged only for a real change,
 * and the constructor ties that signal to update(); outlineChanged() lets subclasses ask for a
 * repaint when their geometry changes.
 */
#include "NotchPaintedShape.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace tavik {

NotchPaintedShape::NotchPaintedShape(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &NotchPaintedShape::appearanceChanged, this, [this] { update(); });
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

template <class T> void NotchPaintedShape::assign(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT appearanceChanged();
}

void NotchPaintedShape::setFillColor(const QColor& c) { assign(fill_, c); }
// Negative and non-finite widths become 0, which means no border. A stored NaN would never equal
// the next value, so every write would emit.
void NotchPaintedShape::setEdgeWidth(qreal w) { assign(edgeWidth_, std::isfinite(w) ? std::max(w, 0.0) : 0.0); }
void NotchPaintedShape::setEdgeTop(const QColor& c) { assign(edgeTop_, c); }
void NotchPaintedShape::setEdgeBottom(const QColor& c) { assign(edgeBottom_, c); }
void NotchPaintedShape::setEdgeStart(qreal s) { assign(edgeStart_, std::isfinite(s) ? std::clamp(s, 0.0, 1.0) : 0.0); }

void NotchPaintedShape::outlineChanged()
{
    update();
}

void NotchPaintedShape::paint(QPainter* painter)
{
    const QRectF rect = boundingRect();
    if (rect.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    if (fill_.alpha() > 0) {
        QPainterPath path = outline(rect);
        // Winding fill keeps overlapping parts of an outline that run the same way filled, where
        // the default odd-even rule would leave holes. contains() sets the same rule, so the
        // painted and the clickable area agree.
        path.setFillRule(Qt::WindingFill);
        painter->fillPath(path, fill_);
    }
    // One visible end is enough, since the border may fade to or from nothing.
    if (edgeWidth_ > 0 && (edgeTop_.alpha() > 0 || edgeBottom_.alpha() > 0)) {
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0, edgeTop_);
        // Repeating the top colour holds it flat down to this point: with edgeStart 0.25 and a
        // height of 40, the fade begins 10 below the top.
        gradient.setColorAt(edgeStart_, edgeTop_);
        gradient.setColorAt(1, edgeBottom_);
        QPen pen(QBrush(gradient), edgeWidth_, Qt::SolidLine, Qt::FlatCap, Qt::SvgMiterJoin); // bevels past the limit, as the platform does
        pen.setMiterLimit(10);
        painter->strokePath(edgePath(rect, edgeWidth_), pen);
    }
}

bool NotchPaintedShape::contains(const QPointF& point) const
{
    QPainterPath path = outline(boundingRect());
    path.setFillRule(Qt::WindingFill);
    return path.contains(point);
}

} // namespace tavik
