import QtQuick
import Korvante

// The dark translucent pill that labels live video: a pulsing dot (or a light square) and a word.
Rectangle {
    id: badge
    property string text: "LIVE"
    property bool show_dot: true
    property bool pulse: true

    width: label.width + 35
    height: 26
    radius: 13
    color: "#A0050506"
    border.width: 1
    border.color: "#2EFFFFFF"
    Accessible.ignored: true

    Loader {
        objectName: "dot_marker"
        active: badge.show_dot
        visible: active
        x: 11
        y: 10
        sourceComponent: PulseDot {
            pulse: badge.pulse
        }
    }
    Loader {
        objectName: "square_marker"
        active: !badge.show_dot
        visible: active
        x: 10
        y: 9
        sourceComponent: Rectangle {
            width: 8
            height: 8
            radius: 1
            color: Theme.text
        }
    }
    Text {
        id: label
        objectName: "label"
        x: 23
        y: 0
        width: implicitWidth
        height: 26
        text: badge.text
        color: Theme.text
        font.weight: 700
        font.pointSize: TextSize.points(11 * Theme.scale)
        font.letterSpacing: 0.9
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
