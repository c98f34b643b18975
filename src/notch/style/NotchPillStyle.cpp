/*
 * Picks the pill's fill by contrast and emits lookChanged when the contrast preference changes, so
 * bindings read the fill again.
 */
#include "NotchPillStyle.h"

namespace tavik {

QColor NotchPillStyle::fill(Contrast contrast)
{
    return contrast == Contrast::Increased ? whiteAt(0.3) : NotchColor::pillFill();
}

NotchPillStyle::NotchPillStyle(QObject* parent) : QObject(parent)
{
    connect(&AccessibilityPreferences::shared(), &AccessibilityPreferences::increaseContrastChanged, this,
            &NotchPillStyle::lookChanged);
}

} // namespace tavik
