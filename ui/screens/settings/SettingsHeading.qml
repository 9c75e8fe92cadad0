import QtQuick
import Korvante

// A bold heading inside a settings section, in a box of its own height with the text on its bottom edge
// when the box is taller than the line (the gap above it grows).
Text {
    property real box_height: implicitHeight
    height: box_height
    textFormat: Text.PlainText
    wrapMode: Text.NoWrap
    font.pointSize: TextSize.points(15 * Theme.scale)
    font.weight: 600
    color: Theme.text
    verticalAlignment: box_height > implicitHeight ? Text.AlignBottom : Text.AlignVCenter
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
