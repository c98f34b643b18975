import QtQuick
import Tavik.TestViews

// A test activity's detail as plain text: the peek styles it.
Text {
    property TestViewModel model

    objectName: "testDetail"
    text: model ? model.detail : ""
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
}
