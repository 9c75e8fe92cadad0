import QtQuick
import Korvante

// One channel found by the search: a logo tile that lifts under the pointer, and two lines below it.
Item {
    id: card
    property channelResultRow row
    signal clicked

    readonly property bool hovered: hover.hovered

    width: 200
    height: 170
    Accessible.ignored: true

    Rectangle {
        id: tile
        objectName: "tile"
        width: 200
        height: 112
        radius: 14
        y: card.hovered ? 2 : 8
        color: card.row.has_logo ? "#1C1C20" : card.row.colour
        Behavior on y {
            enabled: Theme.animations
            NumberAnimation {
                duration: 250
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Motion.lift_curve
            }
        }
        RoundedClip {
            anchors.fill: parent
            radius: 14
            Loader {
                objectName: "letters"
                active: !card.row.has_logo
                visible: active
                anchors.fill: parent
                sourceComponent: Item {
                    Text {
                        width: implicitWidth
                        height: implicitHeight
                        x: (200 - width) / 2
                        y: (112 - height) / 2
                        text: card.row.initials
                        font.pointSize: TextSize.points(28 * Theme.scale)
                        font.weight: 800
                        color: "#FFFFFF"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
            Loader {
                objectName: "logo"
                active: card.row.has_logo
                visible: active
                x: 24
                y: 18
                width: 152
                height: 76
                sourceComponent: ImageItem {
                    image: card.row.logo
                    fit: ImageItem.Contain
                    Accessible.role: Accessible.Graphic
                }
            }
            Item {
                objectName: "touch_area"
                anchors.fill: parent
                TapHandler {
                    onTapped: card.clicked()
                }
                HoverHandler {
                    id: hover
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }
    }
    Item {
        objectName: "text_column"
        y: 128
        width: 200
        height: 40
        Text {
            id: title
            objectName: "title"
            width: 200
            height: implicitHeight
            text: card.row.title
            font.pointSize: TextSize.points(14 * Theme.scale)
            font.weight: 700
            color: Theme.text
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "second_line"
            y: title.implicitHeight + 3
            width: 200
            height: implicitHeight
            text: card.row.second_line
            font.pointSize: TextSize.points(12 * Theme.scale)
            color: Theme.text_muted
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
