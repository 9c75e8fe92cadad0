import QtQuick
import Korvante

// The UI's line icon: an SVG path on a 24 × 24 grid, stroked 1.9 px with round caps and joins, the
// grid fitted into the box inset by half the stroke so the stroke stays inside.
PathItem {
    property color tint: Theme.text_muted
    property bool filled: false

    width: 22
    height: 22
    view_box: Qt.rect(0, 0, 24, 24)
    stroke: tint
    fill: filled ? tint : "transparent"
    stroke_width: 1.9
    inset: 0.95
    Accessible.ignored: true
}
