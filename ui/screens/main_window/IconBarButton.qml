import QtQuick
import Korvante

// One round 40-px button of the video card's icon bar.
Rectangle {
    id: button
    property string path
    property string label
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
    Accessible.name: label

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
    StrokeIcon {
        x: 11
        y: 11
        width: 18
        height: 18
        path: button.path
        tint: Theme.text
    }
}
