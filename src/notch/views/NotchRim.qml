import QtQuick
import Tavik.Notch.Style
import Tavik.Notch.Views

// The thin outline over the edge of the notch: a 1.5-point line along the shape, clear down to
// 40 % of its height and then brightening to white at 0.24 at the bottom (0.5 with Increase
// Contrast). Only its inner half shows. It takes no clicks and is not read out.
ClippedNotchShape {
    id: rim

    property bool increasedContrast: NotchAccessibility.increaseContrast

    fillColor: "transparent"
    edgeWidth: 1.5
    edgeStart: 0.4
    edgeTop: "transparent"
    edgeBottom: Qt.rgba(1, 1, 1, increasedContrast ? 0.5 : 0.24)
    enabled: false
    Accessible.ignored: true
}
