import QtQuick
import Korvante

// The programme on now, under the channel name.
Text {
    property channelRow row
    property color secondary_color: Theme.text_muted

    x: 0
    text: row.subtitle
    textFormat: Text.PlainText
    font.pointSize: TextSize.points(13 * Theme.scale)
    color: secondary_color
    elide: Text.ElideRight
    maximumLineCount: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
