import QtQuick
import Tavik.ActivityApi

// The line under the wings while an external activity peeks: the semibold title, then the
// subtitle dimmed. When the line is too narrow the subtitle gives way before the title does.
// The peek sets the size and the base colour.
Item {
    id: root

    property ExternalActivityContent model
    property int pixelSize: 12
    property color baseColor: "white"

    readonly property real spacing: 6
    readonly property bool showsSubtitle: model !== null && model.hasSubtitle

    implicitWidth: title.implicitWidth + (showsSubtitle ? spacing + subtitle.implicitWidth : 0)
    implicitHeight: Math.max(title.implicitHeight, showsSubtitle ? subtitle.implicitHeight : 0)
    width: implicitWidth
    height: implicitHeight

    Text {
        id: title
        objectName: "title"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, root.width)
        text: root.model ? root.model.title : ""
        textFormat: Text.PlainText
        font.pixelSize: root.pixelSize
        font.weight: Font.DemiBold
        color: root.baseColor
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }

    Text {
        id: subtitle
        objectName: "subtitle"
        readonly property real room: root.width - title.width - root.spacing
        visible: root.showsSubtitle && room > 0
        anchors.verticalCenter: parent.verticalCenter
        x: title.width + root.spacing
        width: Math.max(0, Math.min(implicitWidth, room))
        text: root.model ? root.model.subtitle : ""
        textFormat: Text.PlainText
        font.pixelSize: root.pixelSize
        color: Qt.rgba(1, 1, 1, 0.6)
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }
}
