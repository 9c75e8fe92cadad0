import QtQuick
import Korvante

// The reassurance shown while the first update runs.
Text {
    text: "Big playlists take a minute the first time."
    color: Theme.text_faint
    font.pointSize: TextSize.points(12 * Theme.scale)
    wrapMode: Text.NoWrap
    height: implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
