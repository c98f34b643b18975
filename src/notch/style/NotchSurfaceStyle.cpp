/*
 * Chooses a surface's border and signals when its look may differ: both inputs and the shared
 * contrast preference lead to lookChanged, which makes QML reread the computed properties.
 */
#include "NotchSurfaceStyle.h"

namespace tavik {

NotchEdge NotchSurfaceStyle::edge(bool litEdge, Contrast contrast)
{
    if (contrast == Contrast::Increased)
        return NotchEdge::solid(1, whiteAt(0.4));
    return litEdge ? NotchEdge::lit() : NotchEdge::none();
}

NotchSurfaceStyle::NotchSurfaceStyle(QObject* parent) : QObject(parent)
{
    connect(this, &NotchSurfaceStyle::inputChanged, this, &NotchSurfaceStyle::lookChanged);
    // The sender is shared, so passing this as the context matters: the connection ends when this
    // object is destroyed.
    connect(&AccessibilityPreferences::shared(), &AccessibilityPreferences::increaseContrastChanged, this,
            &NotchSurfaceStyle::lookChanged);
}

void NotchSurfaceStyle::setLitEdge(bool on)
{
    if (litEdge_ == on)
        return;
    litEdge_ = on;
    Q_EMIT inputChanged();
}

void NotchSurfaceStyle::setFloats(bool on)
{
    if (floats_ == on)
        return;
    floats_ = on;
    Q_EMIT inputChanged();
}

} // namespace tavik
