import QtQuick
import Korvante

// A poster card of the films and series grids: zoom, lift and shadow under the pointer, an accent
// frame on the selected card, watched progress along the bottom, and the sponsored caption on ad cards.
Item {
    id: tile
    property posterCard card
    property bool sponsored: false
    // The grid that holds the keys marks this card.
    property bool key_marked: false
    signal clicked
    signal double_clicked

    readonly property bool hovered: hover.hovered
    // The card the keys mark rises as one under the pointer does.
    readonly property bool highlighted: hovered || card.selected || key_marked
    property real zoom: hovered ? 1.04 : 1.0
    property real lift: highlighted ? 2 : 8
    Behavior on zoom {
        enabled: Theme.animations
        NumberAnimation {
            duration: 300
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Motion.lift_curve
        }
    }
    Behavior on lift {
        enabled: Theme.animations
        NumberAnimation {
            duration: 300
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Motion.lift_curve
        }
    }

    width: 150
    height: 280
    Accessible.ignored: true

    Item {
        objectName: "poster_group"
        x: 0
        y: tile.lift
        width: 150
        height: 225
        transform: Scale {
            origin.x: 75
            origin.y: 112.5
            xScale: tile.zoom
            yScale: tile.zoom
        }
        BoxShadow {
            objectName: "shadow"
            width: 150
            height: 225
            radius: 12
            offset_y: 16
            blur: 30
            spread: -10
            color: tile.highlighted ? "#CC000000" : "transparent"
        }
        FocusMark {
            objectName: "focus_mark"
            target_radius: 12
            visible: tile.key_marked
        }
        Rectangle {
            objectName: "card"
            width: 150
            height: 225
            radius: 12
            color: "#1C1C20"
            RoundedClip {
                objectName: "poster_clip"
                width: 150
                height: 225
                radius: 12
                Loader {
                    objectName: "initials"
                    active: !tile.card.has_poster
                    visible: active
                    anchors.fill: parent
                    sourceComponent: Item {
                        Text {
                            text: tile.card.initials
                            width: implicitWidth
                            height: implicitHeight
                            x: (150 - width) / 2
                            y: (225 - height) / 2
                            font.pointSize: TextSize.points(34 * Theme.scale)
                            font.weight: 800
                            color: Theme.text_faint
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
                Loader {
                    objectName: "poster_image"
                    active: tile.card.has_poster
                    visible: active
                    anchors.fill: parent
                    sourceComponent: ImageItem {
                        image: tile.card.poster_image
                        fit: ImageItem.Cover
                        Accessible.role: Accessible.Graphic
                    }
                }
                Loader {
                    objectName: "progress"
                    active: tile.card.progress > 0
                    visible: active
                    y: 221
                    sourceComponent: Rectangle {
                        width: 150
                        height: 4
                        color: "#B30B0B0D"
                        Rectangle {
                            width: Math.min(1, tile.card.progress) * 150
                            height: 4
                            color: Theme.text
                        }
                    }
                }
                Loader {
                    objectName: "ad_caption"
                    active: tile.sponsored
                    visible: active
                    anchors.fill: parent
                    sourceComponent: AdCaption {
                        show_link: tile.hovered
                        text_scale: Theme.scale
                    }
                }
            }
            Rectangle {
                objectName: "selection_frame"
                width: 150
                height: 225
                radius: 12
                color: "transparent"
                border.color: Theme.accent
                border.width: tile.card.selected ? 2 : 0
            }
            Item {
                objectName: "touch_area"
                width: 150
                height: 225
                TapHandler {
                    onTapped: tile.clicked()
                    onDoubleTapped: tile.double_clicked()
                }
                HoverHandler {
                    id: hover
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }
    }
    Item {
        objectName: "caption_column"
        y: 243
        width: 150
        height: 37
        Text {
            id: title_text
            objectName: "title"
            width: 150
            height: implicitHeight
            text: tile.card.title
            font.pointSize: TextSize.points(13 * Theme.scale)
            font.weight: tile.card.selected ? 700 : 600
            color: Theme.text
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "meta_line"
            // 3 under the title, closer where larger text would pass the caption's 37 px.
            y: Math.min(title_text.implicitHeight + 3, 37 - implicitHeight)
            width: 150
            height: implicitHeight
            text: tile.card.meta_line
            font.pointSize: TextSize.points(12 * Theme.scale)
            color: Theme.text_muted
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
