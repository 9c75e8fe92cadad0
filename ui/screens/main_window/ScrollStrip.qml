import QtQuick
import QtQuick.Controls.Basic
import Korvante

// The vertical scroll bar of the window's lists: a 14-px strip along the right edge, shown only while
// the content is taller than the view, with a 2-px thumb that widens to 6 px under the pointer (150 ms,
// ease-out).
ScrollBar {
    id: bar
    readonly property bool shown: size < 1.0
    objectName: "scroll_strip"
    width: 14
    policy: shown ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    visible: shown
    padding: 0
    minimumSize: 0.08
    background: Item {}
    contentItem: Item {
        implicitWidth: 14
        Rectangle {
            objectName: "thumb"
            property real thickness: bar.hovered || bar.pressed ? 6 : 2
            Behavior on thickness {
                enabled: Theme.animations
                NumberAnimation {
                    duration: 150
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                }
            }
            x: parent.width - 4 - thickness
            width: thickness
            height: parent.height
            radius: thickness / 2
            color: bar.pressed ? "#8CFFFFFF" : (bar.hovered ? "#66FFFFFF" : "#40FFFFFF")
        }
    }
    Accessible.ignored: true
}
