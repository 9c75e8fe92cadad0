import QtQuick
import Korvante

// The word "Play" of a recording row's play button, in its layout cell.
Text {
    property real cell_x: 0
    property real cell_width: implicitWidth

    x: cell_x
    width: cell_width
    height: 38
    text: "Play"
    font.pointSize: TextSize.points(14 * Theme.scale)
    font.weight: 700
    color: Theme.accent_text
    verticalAlignment: Text.AlignVCenter
    wrapMode: Text.NoWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
