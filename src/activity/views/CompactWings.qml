import QtQuick

// The two wings of the closed notch, beside the camera housing: `leading` and `trailing`, each
// centred in a frame as wide as the layout's wing, with at least the notch's width free between
// them. Width beyond that goes to the gap; the wings keep theirs. As high as the notch, centred
// in whatever height it is given. Each wing holds one item.
Item {
    id: root

    // The CompactLayout the notch handed the compact view.
    property var layout
    property alias leading: leadingSlot.data
    property alias trailing: trailingSlot.data

    readonly property real wingWidth: layout ? layout.wingWidth : 0
    readonly property real notchWidth: layout ? layout.notchWidth : 0
    readonly property real wingHeight: layout ? layout.height : 0

    implicitWidth: 2 * wingWidth + notchWidth
    implicitHeight: wingHeight

    Item {
        id: leadingFrame
        objectName: "leadingFrame"
        y: (root.height - height) / 2
        width: root.wingWidth
        height: root.wingHeight

        Item {
            id: leadingSlot
            anchors.centerIn: parent
            width: childrenRect.width
            height: childrenRect.height
        }
    }

    Item {
        id: trailingFrame
        objectName: "trailingFrame"
        // Never closer to the leading wing than the notch is wide.
        x: Math.max(root.width, root.implicitWidth) - width
        y: (root.height - height) / 2
        width: root.wingWidth
        height: root.wingHeight

        Item {
            id: trailingSlot
            anchors.centerIn: parent
            width: childrenRect.width
            height: childrenRect.height
        }
    }
}
