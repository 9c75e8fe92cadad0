import QtQuick
import Korvante

// The small grey caption over a group of the sound and picture panel; the text rests on the bottom edge.
Text {
    height: 34
    font.pointSize: TextSize.points(12 * Theme.scale)
    font.weight: 700
    font.letterSpacing: 1
    color: Theme.text_muted
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignBottom
    wrapMode: Text.NoWrap
    clip: true
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
