import QtQuick
import Korvante

// The red line at the current time across one guide line; `position` is the time as a fraction of the
// window and `area_width` the programme area's width.
Rectangle {
    property real position: -1
    property real area_width: 0

    x: position * area_width - 1
    y: 0
    width: 2
    height: 58
    color: Theme.live_red
    Accessible.ignored: true
}
