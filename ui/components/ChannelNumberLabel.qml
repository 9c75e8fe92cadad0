import QtQuick
import Korvante

// The channel number at the left end of a channel entry: a 26-px column, digits right-aligned.
Text {
    property channelRow row
    property color secondary_color: Theme.text_muted

    width: 26
    height: 68
    y: 0
    text: row.number
    textFormat: Text.PlainText
    font.pointSize: TextSize.points(13 * Theme.scale)
    font.weight: 600
    color: secondary_color
    horizontalAlignment: Text.AlignRight
    verticalAlignment: Text.AlignVCenter
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
