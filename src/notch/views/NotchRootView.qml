import QtQuick
import Qt5Compat.GraphicalEffects
import Tavik.Activity
import Tavik.Notch.Style
import Tavik.Notch.Views

// The root of every notch panel: the black notch hanging from the top centre, with the size,
// radii, rim and shadow of its form, and in it the wings of the top activity with a second
// activity's minimal view beside them (closed), the peek of the top activity (peek), or the open
// notch. Every change moves as the root state says. A click anywhere inside the outline of the
// closed or peeking notch opens it.
Item {
    id: root

    // The panel's NotchViewModel.
    property QtObject model
    // The content of the open notch; it gets the model and the animation namespace in its
    // `model` and `animationNamespace` where it has them.
    property Component expandedView: null
    readonly property NotchRootState rootState: notchState
    // Shadows, blurs and the content's clip need a renderer with shaders.
    readonly property bool hasEffects: GraphicsInfo.api !== GraphicsInfo.Software

    // Shared by the compact layouts and the open notch for as long as the view lives.
    QtObject {
        id: animationNamespace
        objectName: "animationNamespace"
    }

    NotchRootState {
        id: notchState
        viewModel: root.model
        animationNamespace: animationNamespace
        reduceMotion: NotchAccessibility.reduceMotion
        containerWidth: root.width
    }

    FrameAnimation {
        objectName: "frames"
        running: notchState.animating
        onTriggered: notchState.advance(frameTime)
    }

    Item {
        id: notch
        objectName: "notch"
        x: notchState.notchRect.x
        y: 0
        width: notchState.notchRect.width
        height: notchState.notchRect.height
        containmentMask: body

        NotchShape {
            id: body
            objectName: "body"
            anchors.fill: parent
            topCornerRadius: notchState.topCornerRadius
            bottomCornerRadius: notchState.bottomCornerRadius
            fillColor: "black"
        }

        Item {
            id: content
            objectName: "content"
            anchors.fill: parent
            clip: !root.hasEffects
            layer.enabled: root.hasEffects && notchState.layers.count > 0
            layer.effect: OpacityMask {
                maskSource: maskTexture
            }

            // Something to draw, always: the clip's effect over content that went empty was
            // seen to keep showing what it drew last.
            Rectangle {
                x: parent.width / 2
                y: parent.height / 2
                width: 1
                height: 1
                color: Qt.rgba(0, 0, 0, 0.01)
            }

            Repeater {
                model: notchState.layers

                delegate: Item {
                    id: contentLayer

                    required property int kind
                    required property string key
                    required property var activity
                    required property var compact
                    required property var layout
                    required property bool hasMinimal
                    required property var minimal
                    required property real minimalOpacity
                    required property real layerOpacity
                    required property real layerBlur
                    required property real layerScale

                    objectName: "layer:" + key
                    // The body below the flares, at the current size.
                    x: notchState.topCornerRadius
                    width: notchState.currentWidth
                    height: notchState.currentHeight
                    opacity: layerOpacity
                    transform: Scale {
                        origin.x: contentLayer.width / 2
                        origin.y: 0
                        xScale: contentLayer.layerScale
                        yScale: contentLayer.layerScale
                    }
                    layer.enabled: root.hasEffects && layerBlur > 0.25 && layerContent.item !== null
                    layer.effect: FastBlur {
                        radius: contentLayer.layerBlur
                        transparentBorder: true
                    }

                    Loader {
                        id: layerContent
                        anchors.fill: parent
                        sourceComponent: contentLayer.kind === NotchForm.Closed ? closedRow
                                       : contentLayer.kind === NotchForm.Peek ? peek
                                       : root.expandedView
                        onLoaded: {
                            if (contentLayer.kind !== NotchForm.Open)
                                return
                            if ("model" in item)
                                item.model = root.model
                            if ("animationNamespace" in item)
                                item.animationNamespace = animationNamespace
                        }
                    }

                    // The top activity's wings and, beside them, the second activity's minimal
                    // view, centred in the current width at the top.
                    Component {
                        id: closedRow

                        Item {
                            id: row
                            objectName: "closedRow"
                            readonly property real rowWidth: compactView.width + (contentLayer.hasMinimal ? minimalSlot.width : 0)
                            readonly property real rowHeight: Math.max(compactView.height, contentLayer.hasMinimal ? minimalSlot.height : 0)

                            ActivityBuilderView {
                                id: compactView
                                objectName: "compact"
                                x: (row.width - row.rowWidth) / 2
                                y: (row.rowHeight - height) / 2
                                builder: contentLayer.compact
                                layout: contentLayer.layout
                            }
                            Item {
                                id: minimalSlot
                                objectName: "minimalSlot"
                                x: compactView.x + compactView.width
                                y: (row.rowHeight - height) / 2
                                visible: contentLayer.hasMinimal
                                width: 24
                                height: notchState.closedSize.height
                                opacity: contentLayer.minimalOpacity

                                ActivityBuilderView {
                                    objectName: "minimal"
                                    anchors.centerIn: parent
                                    builder: contentLayer.hasMinimal ? contentLayer.minimal : undefined
                                }
                            }
                        }
                    }

                    Component {
                        id: peek

                        ActivityPeekView {
                            objectName: "peekView"
                            activity: contentLayer.activity
                            layout: contentLayer.layout
                        }
                    }
                }
            }
        }

        NotchShape {
            id: contentMask
            anchors.fill: parent
            visible: false
            topCornerRadius: notchState.topCornerRadius
            bottomCornerRadius: notchState.bottomCornerRadius
            fillColor: "black"
        }
        // The mask as a texture the effect can sample on the render thread.
        ShaderEffectSource {
            id: maskTexture
            anchors.fill: parent
            visible: false
            sourceItem: contentMask
            live: true
            hideSource: true
        }

        NotchRim {
            objectName: "rim"
            anchors.fill: parent
            topCornerRadius: notchState.topCornerRadius
            bottomCornerRadius: notchState.bottomCornerRadius
            opacity: notchState.rimOpacity
            visible: opacity > 0
        }

        TapHandler {
            enabled: root.model !== null && !notchState.isOpen
            onTapped: {
                if (!root.model.isOpen)
                    root.model.open()
            }
        }

        layer.enabled: root.hasEffects && notchState.shadowOpacity > 0.001
        layer.effect: DropShadow {
            color: Qt.rgba(0, 0, 0, notchState.shadowOpacity)
            radius: notchState.shadowRadius
            samples: 2 * Math.ceil(notchState.shadowRadius) + 1
            horizontalOffset: 0
            verticalOffset: notchState.shadowOffsetY
            transparentBorder: true
        }
    }
}
