import QtQuick
import Korvante

// Shown while the search lists no guide channel id.
Text {
    text: "No guide channels found. The playlist's guide may not be loaded yet: update it from Settings \u203A TV guide."
    textFormat: Text.PlainText
    color: Theme.text_muted
    font.pointSize: TextSize.points(13 * Theme.scale)
    wrapMode: Text.WordWrap
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignTop
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
