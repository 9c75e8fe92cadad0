import QtQuick
import Korvante

// One letter of the sign-in wordmark: the first four white, the last four amber.
Text {
    property string letter
    property int letter_index: 0

    text: letter
    font.pointSize: TextSize.points(40 * Theme.scale)
    font.weight: 800
    font.italic: true
    color: letter_index < 4 ? "#FFFFFF" : Theme.highlight
    wrapMode: Text.NoWrap
    // The wordmark is read whole.
    Accessible.ignored: true
}
