#pragma once

#include "notch/style/NotchShape.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavik {

class NotchFormStyle;

// QML: NotchForm.Closed/Peek/Open and NotchForm.style(form, currentHeight).
class NotchFormStyles : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(NotchForm)
    QML_SINGLETON

public:
    // The notch's three forms.
    enum class Form { Closed, Peek, Open };
    Q_ENUM(Form)

    using QObject::QObject;
    Q_INVOKABLE tavik::NotchFormStyle style(tavik::NotchFormStyles::Form form, qreal currentHeight) const;
};

using NotchForm = NotchFormStyles::Form;

// What the notch looks like in each of its forms: the radii of its outline, the width its two
// flares add, its shadow and the opacity of its rim.
class NotchFormStyle {
    Q_GADGET
    QML_VALUE_TYPE(notchFormStyle)
    Q_PROPERTY(qreal topCornerRadius READ topCornerRadius CONSTANT)
    Q_PROPERTY(qreal bottomCornerRadius READ bottomCornerRadius CONSTANT)
    Q_PROPERTY(qreal extraWidth READ extraWidth CONSTANT)
    Q_PROPERTY(qreal shadowOpacity MEMBER shadowOpacity CONSTANT)
    Q_PROPERTY(qreal shadowRadius MEMBER shadowRadius CONSTANT)
    Q_PROPERTY(qreal shadowOffsetY MEMBER shadowOffsetY CONSTANT)
    Q_PROPERTY(qreal rimOpacity MEMBER rimOpacity CONSTANT)

public:
    NotchShape shape;
    qreal shadowOpacity = 0; // black at this opacity
    qreal shadowRadius = 0;
    qreal shadowOffsetY = 0; // downwards; never across
    qreal rimOpacity = 0;

    // The closed bottom radius follows the current height (0.4 of it, at most 12).
    static NotchFormStyle of(NotchForm form, qreal currentHeight);

    qreal topCornerRadius() const { return shape.topCornerRadius; }
    qreal bottomCornerRadius() const { return shape.bottomCornerRadius; }
    // The two top flares: the body below them is exactly the current width.
    qreal extraWidth() const { return 2 * shape.topCornerRadius; }

    bool operator==(const NotchFormStyle&) const = default;
};

} // namespace tavik
