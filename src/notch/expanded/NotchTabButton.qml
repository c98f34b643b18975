import QtQuick
import QtQuick.Controls
import Tavik.Notch.Style
import Tavik.Notch.Expanded

// One button of the tab row: the tab's symbol (or its own image as a template) and the yellow dot
// of a tab that needs attention. The row draws the selection pill behind it.
Item {
    id: button

    property string tabID
    property string title
    property string symbol
    property var image
    property bool hasImage: false
    property bool needsAttention: false
    property string accessibleName
    property bool selected: false

    signal activated()

    readonly property color foreground: selected ? "white" : NotchTextStyle.secondary

    implicitWidth: 30
    implicitHeight: 24

    NotchSymbol {
        anchors.centerIn: parent
        visible: !button.hasImage
        symbol: button.symbol
        color: button.foreground
        pixelSize: 12
        Accessible.ignored: true
    }
    NotchImageItem {
        anchors.centerIn: parent
        visible: button.hasImage
        width: 15
        height: 15
        image: button.image
        tint: button.foreground
    }
    Rectangle {
        objectName: "attentionDot"
        visible: button.needsAttention
        width: 6
        height: 6
        radius: 3
        color: "yellow"
        x: button.width - width - 4
        y: 2
    }

    HoverHandler { id: hover }
    TapHandler { onTapped: button.activated() }

    ToolTip.visible: hover.hovered && title !== ""
    ToolTip.text: title
    ToolTip.delay: 500

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.selected: selected
    Accessible.onPressAction: button.activated()
}
