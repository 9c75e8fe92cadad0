import QtQuick
import Korvante

// One guide programme found by the search: a card that lifts and brightens under the pointer, a top
// line with the live mark, the time and a reminder bell, the title, the channel, and a progress bar.
Item {
    id: tile
    property guideResultCard card
    signal clicked

    readonly property bool hovered: hover.hovered

    width: 290
    height: 124
    Accessible.ignored: true

    QtObject {
        id: d
        // Top line: badge (its own width), 8, the time line (the rest), 8, the bell (16).
        readonly property real badge_width: tile.card.on_now && badge_loader.item ? badge_loader.item.implicitWidth : 0
        readonly property real time_x: tile.card.on_now ? badge_width + 8 : 0
        readonly property real time_width: Math.max(0, 262 - time_x - (tile.card.reminder_set ? 16 + 8 : 0))
        // Column: 14 top and bottom padding, 6 between cells; the title takes what the others leave.
        readonly property real title_y: 14 + 20 + 6
        readonly property real progress_space: tile.card.on_now ? 6 + 3 : 0
        readonly property real title_room: Math.max(0, 120 - 14 - title_y - 6 - channel.implicitHeight - progress_space)
        readonly property real title_height: Math.min(title_measure.implicitHeight, title_room)
        readonly property real channel_y: title_y + title_height + 6
        readonly property real progress_y: channel_y + channel.implicitHeight + 6
    }

    Rectangle {
        objectName: "card"
        width: 290
        height: 120
        radius: 14
        y: tile.hovered ? 0 : 4
        color: tile.hovered ? Theme.button_fill : Theme.row_fill
        Behavior on y {
            enabled: Theme.animations
            NumberAnimation {
                duration: 250
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Motion.lift_curve
            }
        }
        Behavior on color {
            enabled: Theme.animations
            ColorAnimation {
                duration: 200
                easing.type: Easing.Linear
            }
        }

        Item {
            objectName: "touch_area"
            anchors.fill: parent
            TapHandler {
                onTapped: tile.clicked()
            }
            HoverHandler {
                id: hover
                cursorShape: Qt.PointingHandCursor
            }
        }
        Item {
            objectName: "top_line"
            x: 14
            y: 14
            width: 262
            height: 20
            Loader {
                id: badge_loader
                objectName: "badge"
                active: tile.card.on_now
                visible: active
                sourceComponent: Item {
                    implicitWidth: 6 + 6 + live_text.implicitWidth
                    width: implicitWidth
                    height: 20
                    PulseDot {
                        objectName: "badge_dot"
                        y: 7
                        width: 6
                        height: 6
                        pulse: false
                    }
                    Text {
                        id: live_text
                        x: 12
                        width: implicitWidth
                        height: 20
                        text: "LIVE"
                        font.pointSize: TextSize.points(11 * Theme.scale)
                        font.weight: 700
                        font.letterSpacing: 0.9
                        color: Theme.text
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
            Text {
                objectName: "time_line"
                x: d.time_x
                width: d.time_width
                height: 20
                text: tile.card.time_line
                font.pointSize: TextSize.points(12 * Theme.scale)
                color: Theme.text_muted
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Loader {
                objectName: "bell"
                active: tile.card.reminder_set
                visible: active
                x: 262 - 16
                sourceComponent: StrokeIcon {
                    width: 16
                    height: 16
                    tint: Theme.highlight
                    path: IconPaths.bell
                }
            }
        }
        Text {
            objectName: "title"
            x: 14
            y: d.title_y
            width: 262
            height: d.title_height
            text: tile.card.title
            font.pointSize: TextSize.points(15 * Theme.scale)
            font.weight: 700
            color: Theme.text
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        // The title's full wrapped height, to share the column's height.
        Text {
            id: title_measure
            visible: false
            width: 262
            text: tile.card.title
            font.pointSize: TextSize.points(15 * Theme.scale)
            font.weight: 700
            wrapMode: Text.WordWrap
            Accessible.ignored: true
        }
        Text {
            id: channel
            objectName: "channel"
            x: 14
            y: d.channel_y
            width: 262
            height: implicitHeight
            text: tile.card.channel_name
            font.pointSize: TextSize.points(13 * Theme.scale)
            color: Theme.text_muted
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            objectName: "progress"
            active: tile.card.on_now
            visible: active
            x: 14
            y: d.progress_y
            sourceComponent: Rectangle {
                width: 262
                height: 3
                radius: 2
                color: Theme.veil
                Rectangle {
                    objectName: "progress_fill"
                    width: tile.card.progress * 262
                    height: 3
                    radius: 2
                    color: Theme.text
                }
            }
        }
    }
}
