import QtQuick
import Tavik.Notch.Style
import Tavik.Notch.Expanded

// The date and time of Home, new at the start of every minute.
Column {
    id: clock

    property date now: new Date()

    spacing: -6
    Accessible.role: Accessible.StaticText
    Accessible.name: dateText.text + " " + timeText.text

    Timer {
        running: clock.visible
        interval: NotchClockText.untilNextMinute()
        onTriggered: {
            clock.now = new Date()
            interval = NotchClockText.untilNextMinute()
            restart()
        }
    }
    onVisibleChanged: if (visible) now = new Date()

    Text {
        id: dateText
        objectName: "clockDate"
        text: NotchClockText.date(clock.now)
        font: NotchClockText.dateFont
        color: NotchTextStyle.secondary
        Accessible.ignored: true
    }
    Text {
        id: timeText
        objectName: "clockTime"
        text: NotchClockText.time(clock.now)
        font: NotchClockText.timeFont
        color: "white"
        Accessible.ignored: true
    }
}
