import QtQuick
import Korvante

// The busy indicator: the logo mark hopping twice per 1.4-s cycle, antenna wobbling, waves flashing,
// eyes glancing and blinking every 3.6 s. All busy logos share the clock's phase.
Item {
    id: logo
    property real size: 38
    property bool animate: true
    property bool show_spot: true
    property bool show_cheeks: true
    property color spot_color: "#30FFFFFF"
    readonly property real k: size / 68
    readonly property real tick: animate ? Math.floor(UiClock.ms) : 0
    readonly property var pose: Motion.busy_pose(tick)

    width: size
    height: size * 90 / 68
    Accessible.ignored: true

    Loader {
        objectName: "floor_spot"
        active: logo.show_spot
        visible: active
        readonly property real w: 56 * logo.k * (1 - 0.14 * logo.pose.hop)
        x: 34 * logo.k - w / 2
        y: 85.6 * logo.k - 3.5 * logo.k
        sourceComponent: RadialSpot {
            width: 56 * logo.k * (1 - 0.14 * logo.pose.hop)
            height: 7 * logo.k
            color: logo.spot_color
        }
    }
    LogoArt {
        objectName: "body_group"
        y: -2.4 * logo.pose.hop * logo.k
        size: logo.size
        tilt: logo.pose.tilt
        wave1: logo.pose.wave1
        wave2: logo.pose.wave2
        blink: logo.pose.blink
        sway: logo.pose.sway
        show_cheeks: logo.show_cheeks
    }
}
