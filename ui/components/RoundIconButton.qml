import QtQuick
import Korvante

// The 40-px round icon button of the full-screen player: a dark disc, darker under the pointer, with an
// 18-px line icon in the middle.
Rectangle {
    id: button
    property string text
    property string icon_path
    property bool icon_filled: false
    readonly property bool hovered: hover.hovered
    signal clicked

    width: 40
    height: 40
    radius: 20
    color: hovered ? "#E6050506" : "#99050506"
    Behavior on color {
        enabled: Theme.animations
        ColorAnimation {
            duration: 180
            easing.type: Easing.Linear
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: text

    StrokeIcon {
        objectName: "icon"
        x: 11
        y: 11
        width: 18
        height: 18
        path: button.icon_path
        tint: Theme.text
        filled: button.icon_filled
    }
    Item {
        objectName: "touch_area"
        anchors.fill: parent
        TapHandler {
            onTapped: button.clicked()
        }
        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
    }
}
