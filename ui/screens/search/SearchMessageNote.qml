import QtQuick
import Korvante

// The status line under the results: one line, cut at the column's edge.
Text {
    text: MainWindow.search_status_text
    height: implicitHeight
    font.pointSize: TextSize.points(15 * Theme.scale)
    color: Theme.text_muted
    wrapMode: Text.NoWrap
    elide: Text.ElideNone
    clip: true
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
