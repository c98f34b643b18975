import QtQuick
import Tavik.Activity
import Tavik.Notch.Style
import Tavik.ActivityApi

// The wings of an activity a local program runs: its symbol in the left wing and its progress
// ring, value or elapsed time in the right one. To a screen reader the wings are one element.
CompactWings {
    id: root

    property ExternalActivityContent model

    readonly property int kind: model ? model.trailingKind : ExternalActivityContent.None
    readonly property real textSize: 0.42 * wingHeight

    Accessible.role: Accessible.StaticText
    Accessible.name: model ? model.accessibilityLabel : ""

    leading: Item {
        objectName: "leading"
        width: root.wingWidth
        height: root.wingHeight

        SymbolSwap {
            objectName: "symbol"
            anchors.centerIn: parent
            symbol: root.model ? root.model.symbol : ""
            color: root.model ? root.model.tint : "white"
            pixelSize: 0.48 * root.wingHeight
        }
    }

    trailing: Item {
        objectName: "trailing"
        width: root.wingWidth
        height: root.wingHeight

        ProgressRing {
            objectName: "ring"
            visible: root.kind === ExternalActivityContent.Progress
            anchors.centerIn: parent
            width: 0.5 * root.wingHeight
            height: width
            progress: root.model ? root.model.progress : 0
            color: root.model ? root.model.tint : "white"
            Accessible.ignored: true
        }

        // The value, or the time elapsed since the start; the figures of the default sans-serif
        // are tabular, so a running timer does not jitter.
        Text {
            objectName: "text"
            visible: root.kind === ExternalActivityContent.Value || root.kind === ExternalActivityContent.Timer
            anchors.centerIn: parent
            width: parent.width
            text: !root.model ? "" : root.kind === ExternalActivityContent.Timer ? root.model.timerText : root.model.value
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: "white"
            font.pixelSize: Math.max(1, Math.round(root.textSize))
            font.weight: Font.DemiBold
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.max(1, Math.ceil(0.6 * root.textSize))
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
}
