import QtQuick
import Korvante

// "Clear all" at the right end of the recent searches' heading.
Rectangle {
    id: button
    signal clicked

    width: label.implicitWidth + 40
    height: 36
    radius: 18
    color: tap.pressed ? "#2BFFFFFF" : (hover.hovered ? Theme.button_hover_fill : Theme.button_fill)
    Behavior on color {
        enabled: Theme.animations
        ColorAnimation {
            duration: 180
            easing.type: Easing.Linear
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: "Clear all"

    Text {
        id: label
        x: 20
        width: implicitWidth
        height: 36
        text: "Clear all"
        font.pointSize: TextSize.points(14 * Theme.scale)
        font.weight: 600
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item {
        objectName: "clear_all_touch_area"
        anchors.fill: parent
        TapHandler {
            gesturePolicy: TapHandler.ReleaseWithinBounds
            id: tap
            onTapped: button.clicked()
        }
        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
    }
}
