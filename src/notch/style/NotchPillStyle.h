#pragma once

#include "notch/style/AccessibilityPreferences.h"
#include "notch/style/NotchEdge.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavik {

// The look of NotchPill: a capsule whose fill brightens with contrast under a lit edge that
// stays the same at both contrasts.
class NotchPillStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor fill READ fill NOTIFY lookChanged)
    Q_PROPERTY(qreal edgeWidth READ edgeWidth CONSTANT)
    Q_PROPERTY(QColor edgeTop READ edgeTop CONSTANT)
    Q_PROPERTY(QColor edgeBottom READ edgeBottom CONSTANT)

public:
    static QColor fill(Contrast contrast);
    static NotchEdge edge() { return NotchEdge::lit(); }

    explicit NotchPillStyle(QObject* parent = nullptr);

    QColor fill() const { return fill(AccessibilityPreferences::shared().contrast()); }
    qreal edgeWidth() const { return edge().width; }
    QColor edgeTop() const { return edge().top; }
    QColor edgeBottom() const { return edge().bottom; }

Q_SIGNALS:
    void lookChanged();
};

} // namespace tavik
