import QtQuick
import Tavik.TestViews

// A test activity's minimal view.
Rectangle {
    property TestViewModel model

    objectName: "testDot"
    width: 8
    height: 8
    radius: 4
    color: "orange"
}
