import QtQuick
import Korvante

// Beside the query field while a search runs.
Text {
    text: "Searching…"
    width: implicitWidth
    font.pointSize: TextSize.points(14 * Theme.scale)
    color: Theme.text_muted
    verticalAlignment: Text.AlignVCenter
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
