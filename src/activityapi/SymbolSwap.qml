import QtQuick
import Tavik.Notch.Style

// A system symbol that, when the name changes, replaces the old image with the new one: the old
// shrinks away as the new one grows in. A new colour applies at once.
Item {
    id: root

    property string symbol
    property color color: "white"
    property real pixelSize: 12
    // Whether a replacement is under way.
    readonly property bool replacing: swap.running

    property string _shown

    implicitWidth: current.width
    implicitHeight: current.height

    onSymbolChanged: {
        if (_shown !== "" && _shown !== symbol) {
            outgoing.symbol = _shown
            swap.restart()
        }
        _shown = symbol
    }
    Component.onCompleted: _shown = symbol

    NotchSymbol {
        id: outgoing
        objectName: "outgoing"
        anchors.centerIn: parent
        color: root.color
        pixelSize: root.pixelSize
        opacity: 0
        Accessible.ignored: true
    }

    NotchSymbol {
        id: current
        objectName: "current"
        anchors.centerIn: parent
        symbol: root.symbol
        color: root.color
        pixelSize: root.pixelSize
        Accessible.ignored: true
    }

    ParallelAnimation {
        id: swap
        NumberAnimation { target: outgoing; property: "scale"; from: 1; to: 0.5; duration: 160; easing.type: Easing.InQuad }
        NumberAnimation { target: outgoing; property: "opacity"; from: 1; to: 0; duration: 160 }
        SequentialAnimation {
            PauseAnimation { duration: 80 }
            ParallelAnimation {
                NumberAnimation { target: current; property: "scale"; from: 0.5; to: 1; duration: 240; easing.type: Easing.OutBack }
                NumberAnimation { target: current; property: "opacity"; from: 0; to: 1; duration: 200 }
            }
        }
        onStarted: { current.scale = 0.5; current.opacity = 0 }
    }
}
