import QtQuick
import Korvante

// A wrapped grey hint that stands in for an empty list.
Text {
    font.pointSize: TextSize.points(14 * Theme.scale)
    color: "#6E6E76"
    wrapMode: Text.WordWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
