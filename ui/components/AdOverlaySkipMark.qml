import QtQuick
import Korvante

// The chevron after the word in the ad's "Skip" pill.
PathItem {
    y: 14
    width: 16
    height: 16
    path: IconPaths.chevron_right
    view_box: Qt.rect(0, 0, 24, 24)
    stroke: Theme.text
    fill: "transparent"
    stroke_width: 2
    Accessible.ignored: true
}
