#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavik {

// A shape filled with a colour under an optional border whose colour runs as a vertical
// gradient from edgeTop (up to edgeStart, 0 to 1 of the height) to edgeBottom. The outline is
// the subclass's; hit-testing follows it, so the item can serve as a containment mask.
class NotchPaintedShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY appearanceChanged)
    Q_PROPERTY(qreal edgeWidth READ edgeWidth WRITE setEdgeWidth NOTIFY appearanceChanged)
    Q_PROPERTY(QColor edgeTop READ edgeTop WRITE setEdgeTop NOTIFY appearanceChanged)
    Q_PROPERTY(QColor edgeBottom READ edgeBottom WRITE setEdgeBottom NOTIFY appearanceChanged)
    Q_PROPERTY(qreal edgeStart READ edgeStart WRITE setEdgeStart NOTIFY appearanceChanged)

public:
    explicit NotchPaintedShape(QQuickItem* parent = nullptr);

    QColor fillColor() const { return fill_; }
    qreal edgeWidth() const { return edgeWidth_; }
    QColor edgeTop() const { return edgeTop_; }
    QColor edgeBottom() const { return edgeBottom_; }
    qreal edgeStart() const { return edgeStart_; }
    void setFillColor(const QColor& c);
    void setEdgeWidth(qreal w);
    void setEdgeTop(const QColor& c);
    void setEdgeBottom(const QColor& c);
    void setEdgeStart(qreal s);

    // The outline in the item's own coordinates.
    QPainterPath outline() const { return outline(boundingRect()); }
    virtual QPainterPath outline(const QRectF& rect) const = 0;

    void paint(QPainter* painter) override;
    bool contains(const QPointF& point) const override;

Q_SIGNALS:
    void appearanceChanged();

protected:
    // The path the border is stroked along: the outline itself (centred on it), or an inset
    // one so that the whole line lies inside the shape.
    virtual QPainterPath edgePath(const QRectF& rect, qreal width) const = 0;
    void outlineChanged();

private:
    template <class T> void assign(T& field, const T& value);

    QColor fill_ = Qt::transparent;
    qreal edgeWidth_ = 0;
    QColor edgeTop_ = Qt::transparent;
    QColor edgeBottom_ = Qt::transparent;
    qreal edgeStart_ = 0;
};

} // namespace tavik
