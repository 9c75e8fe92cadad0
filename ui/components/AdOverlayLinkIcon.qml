import QtQuick
import Korvante

// The arrow leaving a box in the ad's "Visit" pill, 2-px stroke in the pill's dark colour.
PathItem {
    property color dark_colour: Theme.background

    y: 14
    width: 16
    height: 16
    path: IconPaths.external_link
    view_box: Qt.rect(0, 0, 24, 24)
    stroke: dark_colour
    fill: "transparent"
    stroke_width: 2
    Accessible.ignored: true
}
