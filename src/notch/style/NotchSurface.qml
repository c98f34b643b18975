import QtQuick
import Qt5Compat.GraphicalEffects
import Tavik.Notch.Style

// Puts a filled shape behind its content, optionally with the soft lit edge and a floating
// shadow: a rounded rectangle (cornerRadius) or, with capsule, a capsule, both with continuous
// corners. With Increase Contrast the edge is a 1-pt white border, lit or not.
Item {
    id: root

    property bool capsule: false
    property real cornerRadius: 0
    property color fill: NotchColor.cardFill
    property bool litEdge: false
    property bool floats: false
    default property alias content: container.data

    readonly property NotchSurfaceStyle look: NotchSurfaceStyle {
        litEdge: root.litEdge
        floats: root.floats
    }

    implicitWidth: container.childrenRect.width
    implicitHeight: container.childrenRect.height

    NotchRoundedShape {
        anchors.fill: parent
        capsule: root.capsule
        cornerRadius: root.cornerRadius
        fillColor: root.fill
    }
    Item {
        id: container
        anchors.fill: parent
    }
    NotchRoundedShape {
        anchors.fill: parent
        capsule: root.capsule
        cornerRadius: root.cornerRadius
        edgeWidth: root.look.edgeWidth
        edgeTop: root.look.edgeTop
        edgeBottom: root.look.edgeBottom
    }

    // Without floats the shadow is fully transparent, so it is not drawn at all; the software
    // renderer has no shader effects, so there the surface goes without it.
    layer.enabled: look.shadowColor.a > 0 && GraphicsInfo.api !== GraphicsInfo.Software
    layer.effect: DropShadow {
        color: root.look.shadowColor
        radius: root.look.shadowRadius
        samples: 2 * radius + 1
        horizontalOffset: 0
        verticalOffset: root.look.shadowOffsetY
        transparentBorder: true
    }
}
