import QtQuick
import Korvante

// The Playlists section's line while there is no playlist and the add panel is closed.
Text {
    objectName: "empty_hint"
    text: "No playlists yet. Add your IPTV account to start watching."
    textFormat: Text.PlainText
    wrapMode: Text.NoWrap
    font.pointSize: TextSize.points(15 * Theme.scale)
    color: Theme.text_secondary
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignTop
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
