import QtQuick
import Korvante

// An arrow leaving a box: the mark of a placement that opens the advertiser's site.
PathItem {
    property color color: Theme.text_muted

    width: 17
    height: 17
    path: "M14 4h6v6M20 4l-9 9M18 14v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1h5"
    view_box: Qt.rect(0, 0, 24, 24)
    stroke: color
    fill: "transparent"
    stroke_width: 1.9
    Accessible.ignored: true
}
