import QtQuick
import Korvante

// The round Clear button in a query field that holds text; pointer only.
Rectangle {
    id: button
    signal clicked

    width: 40
    height: 40
    radius: 20
    color: hover.hovered ? "#E6050506" : "#99050506"
    Behavior on color {
        enabled: Theme.animations
        ColorAnimation {
            duration: 180
            easing.type: Easing.Linear
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: "Clear"

    Item {
        objectName: "clear_touch_area"
        anchors.fill: parent
        TapHandler {
            gesturePolicy: TapHandler.ReleaseWithinBounds
            acceptedButtons: Qt.LeftButton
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
        tint: Theme.text
        path: "M6 6l12 12M18 6L6 18"
    }
}
