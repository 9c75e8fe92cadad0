import QtQuick
import Korvante

// The red live dot; while `pulse` is on, a halo grows out of it and fades once every 1.6 s.
Item {
    id: dot
    property bool pulse: true
    readonly property var halo: Motion.pulse_halo(pulse ? Math.floor(UiClock.ms) : 0, pulse)
    readonly property real halo_size: width * halo.factor

    width: 6
    height: 6
    Accessible.ignored: true

    Item {
        objectName: "halo"
        opacity: dot.halo.opacity
        visible: opacity > 0
        x: (dot.width - dot.halo_size) / 2
        y: (dot.height - dot.halo_size) / 2
        width: dot.halo_size
        height: dot.halo_size
        Rectangle {
            anchors.fill: parent
            radius: dot.halo_size / 2
            color: Theme.live_red
        }
    }
    Rectangle {
        objectName: "dot"
        width: dot.width
        height: dot.height
        radius: dot.width / 2
        color: Theme.live_red
    }
}
