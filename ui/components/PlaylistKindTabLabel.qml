import QtQuick
import Korvante

// The text of one kind tab of the add-playlist form: bold and in the accent's text colour while its tab
// is selected.
Text {
    property bool selected: false
    property real cell_x: 0
    property real cell_width: implicitWidth

    x: cell_x
    width: cell_width
    height: 38
    font.pointSize: TextSize.points(14 * Theme.scale)
    font.weight: selected ? 700 : 600
    color: selected ? Theme.accent_text : Theme.text
    verticalAlignment: Text.AlignVCenter
    wrapMode: Text.NoWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
