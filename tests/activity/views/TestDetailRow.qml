import QtQuick
import Tavik.TestViews

// A test activity's detail composed of parts, which reads its size and colour from the peek.
Row {
    property TestViewModel model
    property int pixelSize: 30
    property color baseColor: "red"

    objectName: "testDetailRow"
    spacing: 4

    Text {
        objectName: "rowText"
        text: parent.model ? parent.model.detail : ""
        font.pixelSize: parent.pixelSize
        color: parent.baseColor
    }
}
