import QtQuick
import Tavik.Notch.Style

// A system symbol drawn in one colour, sized like text of pixelSize. An unknown symbol draws
// nothing (and says so once in the log).
Image {
    id: root

    property string symbol
    property color color: "white"
    property real pixelSize: 12
    readonly property real side: Math.round(pixelSize * 1.25)

    width: side
    height: side
    sourceSize: Qt.size(side, side)
    source: NotchSymbols.source(symbol, color)
    fillMode: Image.PreserveAspectFit
    smooth: true
}
