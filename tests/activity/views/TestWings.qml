import QtQuick
import Tavik.Activity
import Tavik.TestViews

// A test activity's compact view: its two texts in the wings.
CompactWings {
    id: root

    property TestViewModel model

    objectName: "testWings"
    Accessible.name: model ? model.leading + " " + model.trailing : ""

    leading: Text {
        objectName: "leadingText"
        text: root.model ? root.model.leading : ""
        color: "white"
        font.pixelSize: 12
    }
    trailing: Text {
        objectName: "trailingText"
        text: root.model ? root.model.trailing : ""
        color: "white"
        font.pixelSize: 12
    }
}
