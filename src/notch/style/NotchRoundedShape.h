#pragma once

#include "notch/style/NotchPaintedShape.h"

namespace tavik {

// A rounded rectangle or a capsule with continuous corners (NotchRoundedShape in QML), the
// outline of cards, chips, pills and buttons. Its border lies entirely inside it: the shape is
// inset by half the line width and stroked.
class NotchRoundedShape : public NotchPaintedShape {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY shapeChanged)
    Q_PROPERTY(bool capsule READ isCapsule WRITE setCapsule NOTIFY shapeChanged)

public:
    explicit NotchRoundedShape(QQuickItem* parent = nullptr);

    qreal cornerRadius() const { return radius_; }
    bool isCapsule() const { return capsule_; }
    void setCornerRadius(qreal r);
    void setCapsule(bool on);

    // A rectangle whose corners of the given radius ease into the sides instead of meeting them
    // as quarter circles: each corner is one cubic that starts 1.28 radii from the corner
    // (less where the side is too short) and passes where the circle would at 45°.
    static QPainterPath continuousRect(const QRectF& rect, qreal radius);

    using NotchPaintedShape::outline;
    QPainterPath outline(const QRectF& rect) const override;

Q_SIGNALS:
    void shapeChanged();

protected:
    QPainterPath edgePath(const QRectF& rect, qreal width) const override;

private:
    qreal radiusIn(const QRectF& rect) const;

    qreal radius_ = 0;
    bool capsule_ = false;
};

} // namespace tavik
