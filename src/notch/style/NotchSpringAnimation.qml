import QtQuick
import Tavik.Notch.Style

// A SpringAnimation that moves as one of the notch's springs (NotchSprings.hover, ...).
SpringAnimation {
    property notchSpring preset: NotchSprings.hover

    spring: preset.spring
    damping: preset.damping
    mass: preset.mass
}
