#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tavik {

// The colour-scheme contrast the style resolves its colours for.
enum class Contrast { Standard, Increased };

// The accessibility preferences the notch honours: Reduce Motion (short fades in place of
// springs and slides), Increase Contrast (brighter text levels, fills and borders) and Reduce
// Transparency (no backdrop artwork). One shared instance is what the style and the views read;
// the desktop's settings are written into it (DesktopAccessibilitySettings), and tests set it.
// In QML it is the singleton NotchAccessibility.
class AccessibilityPreferences final : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(NotchAccessibility)
    QML_SINGLETON
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool increaseContrast READ increaseContrast WRITE setIncreaseContrast NOTIFY increaseContrastChanged)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY reduceTransparencyChanged)

public:
    static AccessibilityPreferences& shared();
    static AccessibilityPreferences* create(QQmlEngine*, QJSEngine*);

    bool reduceMotion() const { return reduceMotion_; }
    bool increaseContrast() const { return increaseContrast_; }
    bool reduceTransparency() const { return reduceTransparency_; }
    Contrast contrast() const { return increaseContrast_ ? Contrast::Increased : Contrast::Standard; }

    void setReduceMotion(bool on);
    void setIncreaseContrast(bool on);
    void setReduceTransparency(bool on);
    // Back to the defaults (all off).
    void reset();

Q_SIGNALS:
    void reduceMotionChanged();
    void increaseContrastChanged();
    void reduceTransparencyChanged();

private:
    AccessibilityPreferences() = default;

    bool reduceMotion_ = false;
    bool increaseContrast_ = false;
    bool reduceTransparency_ = false;
};

} // namespace tavik
