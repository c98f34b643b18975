#pragma once

#include "notch/style/NotchPaintedShape.h"
#include "notch/style/NotchShape.h"

namespace tavik {

// The notch outline as a QML item (NotchShape): filled, and with its border centred on the
// outline (the rim, whose outer half the notch's clip removes). Hit-testing follows the outline.
class NotchShapeItem : public NotchPaintedShape {
    Q_OBJECT
    QML_NAMED_ELEMENT(NotchShape)
    Q_PROPERTY(qreal topCornerRadius READ topCornerRadius WRITE setTopCornerRadius NOTIFY shapeChanged)
    Q_PROPERTY(qreal bottomCornerRadius READ bottomCornerRadius WRITE setBottomCornerRadius NOTIFY shapeChanged)

public:
    explicit NotchShapeItem(QQuickItem* parent = nullptr);

    qreal topCornerRadius() const { return shape_.topCornerRadius; }
    qreal bottomCornerRadius() const { return shape_.bottomCornerRadius; }
    void setTopCornerRadius(qreal r);
    void setBottomCornerRadius(qreal r);
    NotchShape shape() const { return shape_; }

    using NotchPaintedShape::outline;
    QPainterPath outline(const QRectF& rect) const override { return shape_.path(rect); }

Q_SIGNALS:
    void shapeChanged();

protected:
    QPainterPath edgePath(const QRectF& rect, qreal) const override { return shape_.path(rect); }

private:
    NotchShape shape_;
};

} // namespace tavik
