import QtQuick
import Korvante

// The filled heart of a favourite channel.
StrokeIcon {
    property bool row_current: false
    y: 25.5
    width: 17
    height: 17
    tint: row_current ? Theme.accent_text : Theme.text_secondary
    filled: true
    path: "M 12 20 C 12 20 4.5 15.4 4.5 10 A 4.3 4.3 0 0 1 12 7.4 A 4.3 4.3 0 0 1 19.5 10 C 19.5 15.4 12 20 12 20 Z"
}
