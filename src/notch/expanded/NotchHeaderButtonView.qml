import QtQuick
import Tavik.Notch.Style
import Tavik.Notch.Expanded

// One module's header button: its symbol (filled in its tint while on), the options chevron when
// it has a menu, and the label that floats below it once the pointer has rested on it.
Item {
    id: view

    // A row of NotchHeaderButtons, its index and the model itself.
    property var buttons
    property int row: -1
    property string buttonID
    property string title
    property string symbol
    property bool isOn: false
    property color tint
    property string label
    property bool hasMenu: false
    property string accessibleValue
    property string optionsName

    implicitWidth: buttonRow.width
    implicitHeight: 24

    HeaderButtonHover { id: hover }

    Row {
        id: buttonRow
        objectName: "buttonRow"
        spacing: 0

        Item {
            objectName: "symbolButton"
            width: 30
            height: 24

            NotchSymbol {
                anchors.centerIn: parent
                symbol: view.symbol
                color: view.isOn ? view.tint : NotchTextStyle.secondary
                pixelSize: 12
            }
            TapHandler { onTapped: view.buttons.activate(view.row) }

            Accessible.role: Accessible.Button
            Accessible.name: view.title
            Accessible.description: view.label
            Accessible.checkable: true
            Accessible.checked: view.isOn
            Accessible.onPressAction: view.buttons.activate(view.row)
        }
        Item {
            objectName: "chevron"
            visible: view.hasMenu
            width: 11
            height: 24

            NotchSymbol {
                anchors.centerIn: parent
                symbol: "chevron.down"
                color: NotchTextStyle.tertiary
                pixelSize: 7
            }
            TapHandler { onTapped: view.openMenu() }

            Accessible.role: Accessible.ButtonMenu
            Accessible.name: view.optionsName
            Accessible.onPressAction: view.openMenu()
        }
    }

    HoverHandler {
        id: hoverArea
        onHoveredChanged: hover.hovering = hovered
    }

    function openMenu() {
        hover.hovering = false
        buttons.openMenu(row, buttonRow)
    }

    Item {
        objectName: "label"
        anchors.right: buttonRow.right
        y: 30
        width: labelSurface.width
        height: labelSurface.height
        visible: opacity > 0
        opacity: hover.showsLabel ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
        Accessible.ignored: true

        NotchSurface {
            id: labelSurface
            capsule: true
            fill: Qt.rgba(0.17, 0.17, 0.17, 1)
            litEdge: true
            floats: true
            width: labelText.implicitWidth + 18
            height: labelText.implicitHeight + 10

            Text {
                id: labelText
                objectName: "labelText"
                x: 9
                y: 5
                text: view.label
                textFormat: Text.PlainText
                font.family: NotchFont.caption.family
                font.pixelSize: NotchFont.caption.pixelSize
                font.weight: Font.Medium
                color: NotchTextStyle.primary
                maximumLineCount: 1
            }
        }
    }
}
