/*
 * Holds three accessibility switches in one process-wide object, which C++ reaches through shared
 * and QML through create. Each setter signals only on a real change, so bindings follow without
 * needless updates.
 */
#include "AccessibilityPreferences.h"

#include <QJSEngine>

namespace tavik {

AccessibilityPreferences& AccessibilityPreferences::shared()
{
    // Allocated on first use and never deleted, so references to it stay valid through static
    // destruction.
    static AccessibilityPreferences* instance = new AccessibilityPreferences;
    return *instance;
}

AccessibilityPreferences* AccessibilityPreferences::create(QQmlEngine*, QJSEngine*)
{
    // Every engine shares the one instance; none of them may delete it.
    AccessibilityPreferences* p = &shared();
    QJSEngine::setObjectOwnership(p, QJSEngine::CppOwnership);
    return p;
}

void AccessibilityPreferences::setReduceMotion(bool on)
{
    if (reduceMotion_ == on)
        return;
    reduceMotion_ = on;
    Q_EMIT reduceMotionChanged();
}

void AccessibilityPreferences::setIncreaseContrast(bool on)
{
    if (increaseContrast_ == on)
        return;
    increaseContrast_ = on;
    Q_EMIT increaseContrastChanged();
}

void AccessibilityPreferences::setReduceTransparency(bool on)
{
    if (reduceTransparency_ == on)
        return;
    reduceTransparency_ = on;
    Q_EMIT reduceTransparencyChanged();
}

void AccessibilityPreferences::reset()
{
    // Goes through the setters so that each switch that was on signals its change.
    setReduceMotion(false);
    setIncreaseContrast(false);
    setReduceTransparency(false);
}

} // namespace tavik
