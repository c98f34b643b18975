#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavik {

// White at an opacity over the black notch.
inline QColor whiteAt(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

// The five shared fill colours. cardFill and controlFill have the same value but stay two
// tokens, so changing one leaves the other alone.
class NotchColor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor hoverFill READ hoverFill CONSTANT)
    Q_PROPERTY(QColor activeFill READ activeFill CONSTANT)
    Q_PROPERTY(QColor cardFill READ cardFill CONSTANT)
    Q_PROPERTY(QColor controlFill READ controlFill CONSTANT)
    Q_PROPERTY(QColor pillFill READ pillFill CONSTANT)

public:
    static constexpr qreal kHoverFill = 0.08; // a row or tile under the pointer
    static constexpr qreal kActiveFill = 0.14; // a selected, current or focused one; wins over hover
    static constexpr qreal kCardFill = 0.07; // rounded-rectangle surfaces
    static constexpr qreal kControlFill = 0.07; // capsule controls and surfaces
    static constexpr qreal kPillFill = 0.17; // NotchPill at standard contrast

    using QObject::QObject;

    static QColor hoverFill() { return whiteAt(kHoverFill); }
    static QColor activeFill() { return whiteAt(kActiveFill); }
    static QColor cardFill() { return whiteAt(kCardFill); }
    static QColor controlFill() { return whiteAt(kControlFill); }
    static QColor pillFill() { return whiteAt(kPillFill); }
};

} // namespace tavik
