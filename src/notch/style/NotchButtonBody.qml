import QtQuick
import QtQuick.Templates as T
import Tavik.Notch.Style

// A button in the notch's one style: a capsule in the colours of its role, as high as its
// size, around its content (the text, unless contentItem is replaced). The whole capsule takes
// clicks and hover, also where its fill is clear; nothing outside it does.
T.AbstractButton {
    id: control

    property int role: NotchButtonStyle.Secondary
    property int size: NotchButtonStyle.Regular
    property bool isSelected: false

    readonly property NotchButtonStyle look: NotchButtonStyle {
        role: control.role
        size: control.size
        isSelected: control.isSelected
        isHovering: control.hovered
        isPressed: control.pressed
        isEnabled: control.enabled
    }

    hoverEnabled: true
    font: look.font
    leftPadding: look.sideInset
    rightPadding: look.sideInset
    topPadding: 0
    bottomPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: look.height
    opacity: look.opacity
    containmentMask: background

    background: NotchRoundedShape {
        capsule: true
        fillColor: control.look.fill
        edgeWidth: control.look.edgeWidth
        edgeTop: control.look.edgeTop
        edgeBottom: control.look.edgeBottom
    }

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.look.foreground
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
