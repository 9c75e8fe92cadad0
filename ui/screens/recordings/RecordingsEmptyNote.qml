import QtQuick
import Korvante

// Stands in for an empty recordings list.
Text {
    text: "Nothing recorded yet."
    height: 60
    font.pointSize: TextSize.points(15 * Theme.scale)
    color: Theme.text_muted
    verticalAlignment: Text.AlignVCenter
    wrapMode: Text.NoWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
