import QtQuick
import Korvante

// The padlock of a locked channel.
StrokeIcon {
    property color secondary_color: Theme.text_muted
    y: 25.5
    width: 17
    height: 17
    tint: secondary_color
    filled: false
    path: "M 6 11 L 18 11 L 18 21 L 6 21 Z M 8 11 L 8 8 A 4 4 0 0 1 16 8 L 16 11"
}
