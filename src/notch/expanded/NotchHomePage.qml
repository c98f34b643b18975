import QtQuick
import Tavik.Activity
import Tavik.Notch.Style
import Tavik.Notch.Expanded

// Home: the now-playing player while a track is known, else the clock and the empty state.
Item {
    id: home

    // The NotchExpandedState.
    property var state

    Loader {
        objectName: "player"
        anchors.fill: parent
        active: home.state && home.state.showsPlayer
        sourceComponent: active ? ActivityViews.component("Tavik.NowPlaying", "NowPlayingPlayerView") : null
        onLoaded: {
            if ("service" in item)
                item.service = Qt.binding(() => home.state.nowPlaying)
            if ("audioOutputs" in item)
                item.audioOutputs = Qt.binding(() => home.state.audioOutputs)
            if ("animationNamespace" in item)
                item.animationNamespace = Qt.binding(() => home.state.animationNamespace)
        }
    }

    Item {
        objectName: "emptyHome"
        anchors.fill: parent
        visible: !(home.state && home.state.showsPlayer)

        NotchClock {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
        }

        Row {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            width: Math.min(210, implicitWidth)
            spacing: 10

            Rectangle {
                width: 32
                height: 32
                radius: 16
                color: NotchColor.controlFill
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true

                NotchSymbol {
                    anchors.centerIn: parent
                    symbol: "music.note"
                    color: NotchTextStyle.secondary
                    pixelSize: 13
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                width: Math.min(implicitWidth, 210 - 42)

                Text {
                    objectName: "emptyTitle"
                    text: home.state ? home.state.emptyTitle : ""
                    font: NotchFont.bodyEmphasis
                    color: "white"
                }
                Text {
                    objectName: "emptySubtitle"
                    width: Math.min(implicitWidth, 210 - 42)
                    text: home.state ? home.state.emptySubtitle : ""
                    textFormat: Text.PlainText
                    font: NotchFont.caption
                    color: NotchTextStyle.secondary
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }
    }
}
