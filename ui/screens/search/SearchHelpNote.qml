import QtQuick
import Korvante

// What the page searches, shown while the query is empty.
Text {
    text: "Search every playlist at once: channel names, programmes in the TV guide, films and series. Ctrl+F opens this page from anywhere."
    height: implicitHeight
    font.pointSize: TextSize.points(14 * Theme.scale)
    color: Theme.text_muted
    wrapMode: Text.WordWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
