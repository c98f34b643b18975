import QtQuick

// Stands in for the notch's root view: the black notch of the model's size hanging from the top
// centre of the panel; a click on it opens the notch.
Item {
    id: root

    property QtObject model

    Rectangle {
        objectName: "notch"
        color: "black"
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.model ? root.model.size.width : 0
        height: root.model ? root.model.size.height : 0

        TapHandler {
            onTapped: {
                if (root.model && !root.model.isOpen)
                    root.model.open()
            }
        }
    }
}
