#pragma once

#include "activity/LiveActivity.h"

#include <QObject>
#include <QPointer>

namespace tavik {

// The measurements handed to an activity's compact view, in points.
struct CompactLayout {
    Q_GADGET
    Q_PROPERTY(double notchWidth MEMBER notchWidth)
    Q_PROPERTY(double wingWidth MEMBER wingWidth)
    Q_PROPERTY(double height MEMBER height)
    Q_PROPERTY(QObject* animationNamespace READ animationNamespaceObject)

public:
    // Width of the closed notch: the gap kept free between the two wings.
    double notchWidth = 0;
    // Width of each wing.
    double wingWidth = 0;
    // Height of the closed notch and of the wings.
    double height = 0;
    // Shared by the views of one notch, so a module can match an element between its compact,
    // peek and open presentations. Owned by the notch's root view.
    QPointer<QObject> animationNamespace;

    QObject* animationNamespaceObject() const { return animationNamespace.data(); }

    // The layout a notch of the given closed size gives an activity: each wing as wide as the
    // notch is high plus the activity's extra.
    static CompactLayout forActivity(const LiveActivity& activity, double notchWidth, double height,
        QObject* animationNamespace = nullptr)
    {
        return {notchWidth, height + activity.wingExtra, height, animationNamespace};
    }

    bool operator==(const CompactLayout& other) const
    {
        return notchWidth == other.notchWidth && wingWidth == other.wingWidth && height == other.height
            && animationNamespace == other.animationNamespace;
    }
};

} // namespace tavik
