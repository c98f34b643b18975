#pragma once

#include "notch/style/AccessibilityPreferences.h"
#include "notch/style/NotchEdge.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavik {

// The look of a surface behind content (NotchSurface in QML): its border and its shadow. The
// fill and the outline are the caller's.
class NotchSurfaceStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool litEdge READ litEdge WRITE setLitEdge NOTIFY inputChanged)
    Q_PROPERTY(bool floats READ floats WRITE setFloats NOTIFY inputChanged)
    Q_PROPERTY(qreal edgeWidth READ edgeWidth NOTIFY lookChanged)
    Q_PROPERTY(QColor edgeTop READ edgeTop NOTIFY lookChanged)
    Q_PROPERTY(QColor edgeBottom READ edgeBottom NOTIFY lookChanged)
    Q_PROPERTY(QColor shadowColor READ shadowColor NOTIFY lookChanged)
    Q_PROPERTY(qreal shadowRadius READ shadowRadius CONSTANT)
    Q_PROPERTY(qreal shadowOffsetY READ shadowOffsetY CONSTANT)

public:
    // Increased contrast always draws a 1-pt white 0.4 border, lit edge or not.
    static NotchEdge edge(bool litEdge, Contrast contrast);
    // The shadow is always there; without floats it is fully transparent.
    static QColor shadowColor(bool floats) { return QColor::fromRgbF(0, 0, 0, floats ? 0.5f : 0.0f); }
    static constexpr qreal kShadowRadius = 8;
    static constexpr qreal kShadowOffsetY = 2;

    explicit NotchSurfaceStyle(QObject* parent = nullptr);

    bool litEdge() const { return litEdge_; }
    bool floats() const { return floats_; }
    void setLitEdge(bool on);
    void setFloats(bool on);

    qreal edgeWidth() const { return current().width; }
    QColor edgeTop() const { return current().top; }
    QColor edgeBottom() const { return current().bottom; }
    QColor shadowColor() const { return shadowColor(floats_); }
    qreal shadowRadius() const { return kShadowRadius; }
    qreal shadowOffsetY() const { return kShadowOffsetY; }

Q_SIGNALS:
    void inputChanged();
    void lookChanged();

private:
    NotchEdge current() const { return edge(litEdge_, AccessibilityPreferences::shared().contrast()); }

    bool litEdge_ = false;
    bool floats_ = false;
};

} // namespace tavik
