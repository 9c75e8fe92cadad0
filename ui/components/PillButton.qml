import QtQuick
import Korvante

// A pill button of the forms and rows: translucent white by its own pointer state, or the accent colour
// shaded darker while pressed and brighter under the pointer. Pressed is tested before hover.
Rectangle {
    id: pill
    property bool accent: false
    property string text
    readonly property bool hovered: hover.hovered
    readonly property bool pressed: tap.pressed
    signal clicked

    height: 38
    radius: height / 2
    color: {
        if (accent)
            return pressed ? Shade.darker(Theme.accent, 0.12) : (hovered ? Shade.brighter(Theme.accent, 0.08) : Theme.accent);
        return pressed ? "#2BFFFFFF" : (hovered ? "#1FFFFFFF" : "#12FFFFFF");
    }
    Behavior on color {
        ColorAnimation {
            duration: 180
            easing.type: Easing.Linear
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: text

    Item {
        objectName: "touch_area"
        anchors.fill: parent
        TapHandler {
            id: tap
            onTapped: pill.clicked()
        }
        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
    }
}
