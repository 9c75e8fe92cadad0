import QtQuick
import Korvante

// The full-width placeholder of a guide line whose channel has nothing in the window.
Rectangle {
    property real area_width: 0

    x: 3
    y: 5
    width: area_width - 6
    height: 48
    radius: 10
    color: "#06FFFFFF"
    Accessible.ignored: true

    Text {
        objectName: "note"
        x: 14
        width: implicitWidth
        height: implicitHeight
        y: (48 - height) / 2
        text: "No programme information"
        font.pointSize: TextSize.points(13 * Theme.scale)
        color: Theme.text_faint
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
