import QtQuick
import Korvante

// The play mark of a recording row's play button, at the x of its layout cell.
StrokeIcon {
    property real cell_x: 0

    x: cell_x
    y: 10.5
    width: 17
    height: 17
    filled: true
    tint: Theme.accent_text
    path: IconPaths.play
}
