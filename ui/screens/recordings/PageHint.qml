import QtQuick
import Korvante

// A wrapped grey hint that stands in for an empty list.
Text {
    font.pointSize: TextSize.points(14 * Theme.scale)
    color: Theme.text_faint
    wrapMode: Text.WordWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
