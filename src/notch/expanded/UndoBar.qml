import QtQuick
import QtQuick.Controls
import Tavik.Notch.Style
import Tavik.Notch.Expanded

// The pending undo offer of the current tab: its title and an "Undo" button (also Ctrl+Z) on a
// floating grey capsule.
NotchSurface {
    id: bar

    // An UndoBarModel.
    property var model
    // A longer title is truncated in the middle; the button always shows whole.
    property real maximumWidth: 448

    capsule: true
    fill: Qt.rgba(0.17, 0.17, 0.17, 1)
    litEdge: true
    floats: true
    height: 30
    width: row.width + 14 + 4
    Accessible.role: Accessible.Grouping

    Row {
        id: row
        x: 14
        height: bar.height
        spacing: 10

        Text {
            objectName: "undoTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, bar.maximumWidth - 18 - undoButton.implicitWidth - row.spacing))
            text: bar.model ? bar.model.title : ""
            textFormat: Text.PlainText
            font.family: NotchFont.body.family
            font.pixelSize: NotchFont.body.pixelSize
            font.weight: Font.Medium
            color: NotchTextStyle.primary
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        NotchTextButton {
            id: undoButton
            objectName: "undoButton"
            anchors.verticalCenter: parent.verticalCenter
            title: bar.model ? bar.model.buttonTitle : ""
            role: NotchButtonStyle.Secondary
            size: NotchButtonStyle.Small
            onClicked: bar.model.undo()
            ToolTip.visible: hovered
            ToolTip.text: bar.model ? bar.model.toolTip : ""
            ToolTip.delay: 500
        }
    }

    Shortcut {
        sequence: bar.model ? bar.model.shortcut : ""
        enabled: bar.visible && !!bar.model && bar.model.shown
        onActivated: bar.model.undo()
    }
}
