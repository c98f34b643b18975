/*
 * Turns an emphasis level into white at the matching opacity; the member overload reads the shared
 * contrast on each call, so changed only has to prompt a reread.
 */
#include "NotchTextStyle.h"

#include "notch/style/NotchColor.h"

namespace tavik {

QColor NotchTextStyle::color(Level level, Contrast contrast)
{
    return whiteAt(opacity(level, contrast));
}

NotchTextStyle::NotchTextStyle(QObject* parent) : QObject(parent)
{
    connect(&AccessibilityPreferences::shared(), &AccessibilityPreferences::increaseContrastChanged, this,
            &NotchTextStyle::changed);
}

QColor NotchTextStyle::color(Level level) const
{
    return color(level, AccessibilityPreferences::shared().contrast());
}

} // namespace tavik
