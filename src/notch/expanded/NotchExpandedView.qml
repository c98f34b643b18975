import QtQuick
import QtQuick.Controls
import Tavik.Activity
import Tavik.Notch.Style
import Tavik.Notch.Expanded

// The open notch in its 528 x 180 area: the header row (tab buttons beside the camera housing,
// the modules' header buttons and Settings; an alert's wings in their place while one shows),
// the current tab's page or Home with the undo bar over its bottom edge, and the tab's footer.
// On Home with a track, the track's artwork fades in behind it all.
Item {
    id: root

    // The screen's NotchViewModel.
    property QtObject model
    // The root view's animation namespace, handed on to the alert's wings and the player.
    property QtObject animationNamespace

    readonly property NotchExpandedState state: NotchExpandedState {
        viewModel: root.model
        animationNamespace: root.animationNamespace
        increaseContrast: NotchAccessibility.increaseContrast
        reduceTransparency: NotchAccessibility.reduceTransparency
    }
    readonly property bool reduceMotion: NotchAccessibility.reduceMotion

    implicitWidth: 528
    implicitHeight: 180

    // Always exactly 528 x 180 and centred, also in a host that sizes the view to the open
    // notch's body (500 wide, between the flares).
    Item {
        id: frame
        objectName: "frame"
        anchors.centerIn: parent
        width: 528
        height: 180

        // Behind everything: the artwork of the playing track, only on Home.
        NotchImageItem {
            objectName: "backdrop"
            anchors.fill: parent
            image: root.state.backdrop
            fadeStart: 0.15
            opacity: root.state.showsBackdrop ? 0.6 : 0
            visible: opacity > 0
            Behavior on opacity {
                enabled: !root.reduceMotion
                NumberAnimation { duration: 600; easing.type: Easing.InOutQuad }
            }
            Accessible.ignored: true
        }

        Item {
            id: header
            objectName: "header"
            z: 1
            width: parent.width
            height: root.state.headerHeight

            Item {
                id: tabBar
                objectName: "tabBar"
                x: 28
                width: parent.width - 56
                height: parent.height
                opacity: root.state.alertShowing ? 0 : 1
                enabled: !root.state.alertShowing
                Behavior on opacity { NotchSpringAnimation { preset: NotchSprings.headerAlert } }

                Item {
                    id: leftHalf
                    objectName: "leftHalf"
                    width: root.state.sideWidth
                    height: parent.height

                    Text {
                        objectName: "appName"
                        visible: root.state.homeIsAlone
                        x: 6
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.state.appName
                        font: NotchFont.bodyEmphasis
                        color: NotchTextStyle.secondary
                    }
                }

                Item {
                    id: rightHalf
                    objectName: "rightHalf"
                    anchors.right: parent.right
                    width: root.state.sideWidth
                    height: parent.height
                }

                // The capsules behind the two rows of buttons.
                NotchSurface {
                    visible: !root.state.homeIsAlone
                    capsule: true
                    fill: NotchColor.controlFill
                    x: leftRow.x - 2
                    y: leftRow.y - 2
                    width: leftRow.width + 4
                    height: leftRow.height + 4
                }
                NotchSurface {
                    capsule: true
                    fill: NotchColor.controlFill
                    x: rightRow.x - 2
                    y: rightRow.y - 2
                    width: rightRow.width + 4
                    height: rightRow.height + 4
                }

                // The selection slides from the old button to the new one, across the housing too.
                NotchPill {
                    id: selectionPill
                    objectName: "selectionPill"
                    visible: !root.state.homeIsAlone
                    readonly property int index: root.state.selectedIndex
                    readonly property bool onLeft: index < root.state.perSideCount
                    x: onLeft ? leftRow.x + index * 30 : rightRow.x + (index - root.state.perSideCount) * 30
                    y: (parent.height - height) / 2
                    width: 30
                    height: 24
                    Behavior on x {
                        enabled: !root.reduceMotion
                        NotchSpringAnimation { preset: NotchSprings.tabChange }
                    }
                }

                Row {
                    id: leftRow
                    objectName: "leftRow"
                    property bool leftSide: true
                    x: leftHalf.x + 2
                    y: (parent.height - height) / 2
                    height: 24
                    visible: !root.state.homeIsAlone
                    Repeater {
                        model: root.state.tabItems
                        delegate: tabButton
                    }
                }

                Row {
                    id: rightRow
                    objectName: "rightRow"
                    property bool leftSide: false
                    // Aligned trailing: more buttons than fit grow it towards the housing.
                    x: rightHalf.x + rightHalf.width - 2 - width
                    y: (parent.height - height) / 2
                    height: 24
                    Repeater {
                        model: root.state.tabItems
                        delegate: tabButton
                    }
                    Repeater {
                        model: root.state.headerButtons
                        delegate: NotchHeaderButtonView {
                            buttonID: model.buttonID
                            title: model.title
                            symbol: model.symbol
                            isOn: model.isOn
                            tint: model.tint
                            label: model.label
                            hasMenu: model.hasMenu
                            accessibleValue: model.accessibleValue
                            optionsName: model.optionsName
                            objectName: "headerButton:" + buttonID
                            buttons: root.state.headerButtons
                            row: index
                        }
                    }
                    Item {
                        objectName: "settingsButton"
                        width: 30
                        height: 24

                        NotchSymbol {
                            anchors.centerIn: parent
                            symbol: "gearshape.fill"
                            color: NotchTextStyle.secondary
                            pixelSize: 12
                        }
                        HoverHandler { id: settingsHover }
                        TapHandler { onTapped: root.state.openSettings() }
                        ToolTip.visible: settingsHover.hovered
                        ToolTip.text: root.state.settingsTitle
                        ToolTip.delay: 500
                        Accessible.role: Accessible.Button
                        Accessible.name: root.state.settingsTitle
                        Accessible.onPressAction: root.state.openSettings()
                    }
                }
            }

            // An alert's or heads-up's wings take the tab bar's place.
            ActivityBuilderView {
                objectName: "alertWings"
                x: 28
                width: parent.width - 56
                height: parent.height
                active: root.state.alertShowing
                builder: root.state.alertCompact
                layout: root.state.alertLayout
                opacity: root.state.alertShowing ? 1 : 0
                Behavior on opacity { NotchSpringAnimation { preset: NotchSprings.headerAlert } }
            }
        }

        Component {
            id: tabButton
            NotchTabButton {
                tabID: model.tabID
                title: model.title
                symbol: model.symbol
                image: model.image
                hasImage: model.hasImage
                needsAttention: model.needsAttention
                accessibleName: model.accessibleName
                selected: model.selected
                // Two repeaters share the items: the first perSideCount on the left, the rest right.
                visible: parent && (parent.leftSide === (index < root.state.perSideCount))
                objectName: "tab:" + tabID
                onActivated: root.state.select(tabID)
            }
        }

        Item {
            id: contentArea
            objectName: "contentArea"
            y: header.height
            width: parent.width
            height: footerSlot.y - y
            clip: true

            property Item page: null
            property string pageTab: ""

            Component {
                id: pageSlot
                Item {
                    property bool leaving: false
                    property real targetX: 0
                    width: contentArea.width
                    height: contentArea.height
                    Behavior on x { NotchSpringAnimation { preset: NotchSprings.tabChange } }
                    Behavior on opacity { NumberAnimation { duration: 200 } }
                    onXChanged: if (leaving && Math.abs(x - targetX) < 0.5) destroy()
                    onOpacityChanged: if (leaving && opacity <= 0.01) destroy()
                }
            }
            Component {
                id: homePage
                NotchHomePage {
                    x: 32
                    width: parent.width - 64
                    height: parent.height
                    state: root.state
                }
            }
            Component {
                id: tabPage
                ActivityBuilderView { width: parent.width; height: parent.height }
            }

            function showPage() {
                const tab = root.state.currentTab
                if (page && tab === pageTab) {
                    if (!root.state.onHome && page.children.length > 0)
                        page.children[0].builder = root.state.content
                    return
                }
                const old = page
                const forward = root.state.slidesForward
                const animate = old !== null
                const from = !animate || root.reduceMotion ? 0 : (forward ? width : -width)
                const slot = pageSlot.createObject(contentArea, { x: from, opacity: animate && root.reduceMotion ? 0 : 1 })
                slot.objectName = "page:" + tab
                if (root.state.onHome)
                    homePage.createObject(slot)
                else
                    tabPage.createObject(slot, { builder: root.state.content })
                if (old) {
                    old.objectName = ""
                    old.leaving = true
                    if (root.reduceMotion) {
                        old.opacity = 0
                    } else {
                        old.targetX = forward ? -width : width
                        old.x = old.targetX
                    }
                }
                slot.x = 0
                slot.opacity = 1
                page = slot
                pageTab = tab
            }

            Connections {
                target: root.state
                function onChanged() { contentArea.showPage() }
            }
            Component.onCompleted: showPage()

            // Scrolled content fades out over the last 10 pt, into the black of the notch (no
            // backdrop shows behind a module's page).
            Rectangle {
                objectName: "scrollFade"
                z: 1
                visible: root.state.scrolls
                anchors.bottom: parent.bottom
                width: parent.width
                height: 10
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: "black" }
                }
            }
        }

        UndoBar {
            id: undoBar
            objectName: "undoBar"
            z: 2
            model: root.state.undoBar
            maximumWidth: frame.width - 80
            anchors.horizontalCenter: contentArea.horizontalCenter
            y: contentArea.y + contentArea.height - height - root.state.undoBottomInset + (shown ? 0 : hiddenOffset)
            readonly property bool shown: root.state.undoBar.shown
            readonly property real hiddenOffset: root.reduceMotion ? 0 : height
            opacity: shown ? 1 : 0
            visible: opacity > 0
            // In from the bottom on the offer's spring; with Reduce Motion only a short fade.
            Behavior on y {
                enabled: !root.reduceMotion
                NotchSpringAnimation { preset: NotchSprings.undoOffer }
            }
            Behavior on opacity {
                NumberAnimation { duration: root.reduceMotion ? 150 : 300; easing.type: Easing.InOutQuad }
            }
        }

        Item {
            id: footerSlot
            objectName: "footer"
            x: 32
            width: parent.width - 64
            height: root.state.hasFooter ? footerView.height : 0
            y: parent.height - root.state.bottomInset - (root.state.hasFooter ? root.state.footerBottomInset + height : 0)

            ActivityBuilderView {
                id: footerView
                width: parent.width
                active: root.state.hasFooter
                builder: root.state.footer
            }
        }
    }
}
