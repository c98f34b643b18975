import QtQuick
import Tavik.Notch.Style
import Tavik.ActivityApi

// A circular progress gauge in a colour; a new progress springs into place.
Item {
    id: root

    property real progress
    property color color: "white"

    implicitWidth: 16
    implicitHeight: 16

    ProgressRingShape {
        objectName: "shape"
        anchors.fill: parent
        color: root.color
        progress: root.progress

        Behavior on progress {
            NotchSpringAnimation { preset: NotchSprings.make(0.3, 1) }
        }
    }
}
