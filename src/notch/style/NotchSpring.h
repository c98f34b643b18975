#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavik {

// A spring given as the platform's animations give it: a response (the period of the undamped
// oscillation, in seconds) and a damping fraction (1 is critical: no overshoot), unit mass,
// starting at rest. Qt Quick's SpringAnimation steps its own discrete spring every 16 ms
// (v += spring·Δ − damping·v; x += v·0.016), so the parameters handed to it are chosen once
// here such that its steps decay and oscillate exactly as the continuous spring does at those
// instants: same overshoot, same settle time. In QML: NotchSpringAnimation { preset: ... }.
class NotchSpring {
    Q_GADGET
    QML_VALUE_TYPE(notchSpring)
    Q_PROPERTY(qreal response MEMBER response CONSTANT)
    Q_PROPERTY(qreal dampingFraction MEMBER dampingFraction CONSTANT)
    Q_PROPERTY(qreal spring READ qtSpring CONSTANT)
    Q_PROPERTY(qreal damping READ qtDamping CONSTANT)
    Q_PROPERTY(qreal mass READ qtMass CONSTANT)
    Q_PROPERTY(qreal settleTime READ settleTime CONSTANT)

public:
    qreal response = 0.55;
    qreal dampingFraction = 1;

    // The fixed step of Qt Quick's spring.
    static constexpr qreal kQtStep = 0.016;

    // Progress of a step from 0 to 1 after the given seconds (1 is the target).
    qreal progress(qreal seconds) const;
    // Seconds after which the progress stays within the tolerance of the target for good.
    qreal settleTime(qreal tolerance = 0.01) const;

    // SpringAnimation's spring, damping and mass.
    qreal qtSpring() const;
    qreal qtDamping() const;
    static constexpr qreal qtMass() { return 1; }

    bool operator==(const NotchSpring&) const = default;

private:
    // Responses shorter than one step and negative fractions are held at those bounds.
    qreal omega() const;
    qreal zeta() const;
};

// The springs of the notch views, by what they animate. In QML: NotchSprings.hover etc., and
// NotchSprings.make(response, dampingFraction) for a view's own.
class NotchSprings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(tavik::NotchSpring openOrPeek READ openOrPeek CONSTANT)
    Q_PROPERTY(tavik::NotchSpring close READ close CONSTANT)
    Q_PROPERTY(tavik::NotchSpring activityChange READ activityChange CONSTANT)
    Q_PROPERTY(tavik::NotchSpring hover READ hover CONSTANT)
    Q_PROPERTY(tavik::NotchSpring dragNearby READ dragNearby CONSTANT)
    Q_PROPERTY(tavik::NotchSpring tabChange READ tabChange CONSTANT)
    Q_PROPERTY(tavik::NotchSpring headerAlert READ headerAlert CONSTANT)
    Q_PROPERTY(tavik::NotchSpring undoOffer READ undoOffer CONSTANT)

public:
    using QObject::QObject;

    // The notch growing into its open or peek form, and springing back to closed.
    static NotchSpring openOrPeek() { return {0.45, 0.72}; }
    static NotchSpring close() { return {0.35, 0.95}; }
    // The top or second ongoing activity changing in the wings.
    static NotchSpring activityChange() { return {0.4, 0.8}; }
    static NotchSpring hover() { return {0.2, 1.0}; }
    static NotchSpring dragNearby() { return {0.35, 0.65}; }
    // A tab chosen by its button or by the arrow keys.
    static NotchSpring tabChange() { return {0.3, 1.0}; }
    // An alert-level activity taking over the header of the open notch.
    static NotchSpring headerAlert() { return {0.2, 1.0}; }
    static NotchSpring undoOffer() { return {0.3, 0.85}; }

    Q_INVOKABLE tavik::NotchSpring make(qreal response, qreal dampingFraction) const
    {
        return {response, dampingFraction};
    }
};

} // namespace tavik
