import QtQuick
import Tavik.Notch.Style

// A capsule background: the pill fill (brighter with Increase Contrast) under the lit edge.
NotchRoundedShape {
    readonly property NotchPillStyle look: NotchPillStyle {}

    capsule: true
    fillColor: look.fill
    edgeWidth: look.edgeWidth
    edgeTop: look.edgeTop
    edgeBottom: look.edgeBottom
}
