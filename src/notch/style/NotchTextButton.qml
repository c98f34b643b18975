import QtQuick
import QtQuick.Layouts
import Tavik.Notch.Style

// A NotchButtonBody with a title, shown as given, after an optional system symbol.
NotchButtonBody {
    id: control

    property string title
    property string systemImage

    text: title
    Accessible.selected: isSelected

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        RowLayout {
            id: row
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: 4

            NotchSymbol {
                objectName: "symbol"
                visible: control.systemImage !== ""
                symbol: control.systemImage
                color: control.look.foreground
                pixelSize: control.font.pixelSize
                Layout.preferredWidth: side
                Layout.preferredHeight: side
                Layout.alignment: Qt.AlignVCenter
                Accessible.ignored: true
            }
            Text {
                objectName: "title"
                text: control.title
                textFormat: Text.PlainText
                font: control.font
                color: control.look.foreground
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }
}
