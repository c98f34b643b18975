import QtQuick
import Tavik.Activity
import Tavik.Notch.Style

// A peeking activity: its wings (its compact view) and, when it has a detail view, that detail
// underneath on one line of 12-pixel white text, inset 18 on each side and centred in the height
// left under the wings. A detail view that is text gets the font, colour and line limit set on it;
// a composed one reads them from its `pixelSize` and `baseColor` and keeps itself to one line.
// To a screen reader the peek is one element that says the wings and the detail together.
Item {
    id: root

    // The LiveActivity.
    property var activity
    // Its CompactLayout.
    property var layout

    readonly property bool hasDetail: activity ? activity.hasDetail : false
    readonly property real detailInset: 18

    implicitWidth: Math.max(wings.implicitWidth, hasDetail ? detail.implicitWidth + 2 * detailInset : 0)
    implicitHeight: wings.implicitHeight + (hasDetail ? detail.implicitHeight : 0)

    Accessible.role: Accessible.StaticText
    Accessible.name: [spoken(wings.item), hasDetail ? spoken(detail.item) : ""].filter(text => text !== "").join(", ")

    // What a part would say on its own: its accessible name, else its text.
    function spoken(item) {
        if (!item)
            return ""
        if (item.Accessible.name)
            return item.Accessible.name
        return typeof item.text === "string" ? item.text : ""
    }

    ActivityBuilderView {
        id: wings
        objectName: "wings"
        x: (root.width - width) / 2
        builder: root.activity ? root.activity.compact : undefined
        layout: root.layout
        onLoaded: item.Accessible.ignored = true
    }

    Item {
        id: detailFrame
        objectName: "detailFrame"
        x: root.detailInset
        y: wings.height
        width: Math.max(0, root.width - 2 * root.detailInset)
        height: Math.max(0, root.height - wings.height)

        ActivityBuilderView {
            id: detail
            objectName: "detail"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            builder: root.hasDetail ? root.activity.detail : undefined
            onLoaded: {
                item.Accessible.ignored = true
                if ("maximumLineCount" in item && "font" in item) {
                    item.font = NotchFont.body
                    item.color = "white"
                    item.maximumLineCount = 1
                    item.wrapMode = Text.NoWrap
                    item.elide = Text.ElideRight
                }
                if ("pixelSize" in item)
                    item.pixelSize = NotchFont.body.pixelSize
                if ("baseColor" in item)
                    item.baseColor = "white"
            }
        }
    }
}
