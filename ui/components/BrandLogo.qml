import QtQuick
import Korvante

// The product's logo mark. Every 7 s it plays a 1.4-s run (blink, antenna wobble, waves) while it is shown;
// between runs, and while hidden, it reads no clock and costs no redraws. Without Motion.brand_cycle it
// plays only when asked (play_now).
Item {
    id: logo
    property real size: 38
    property bool show_spot: false
    property bool show_cheeks: false
    readonly property real k: size / 68

    width: size
    height: size * 90 / 68
    Accessible.ignored: true

    QtObject {
        id: d
        objectName: "state"
        property bool playing: false
        property real start: 0
        readonly property real tick: playing ? UiClock.ms - start : 0
        readonly property var pose: Motion.brand_pose(tick)

        function begin_run() {
            start = Math.floor(UiClock.now());
            playing = true;
        }
    }
    // Tests and callers that want a run now, without waiting for the cycle.
    function play_now() { d.begin_run(); }
    readonly property bool playing: d.playing
    readonly property real tick: d.tick

    // A logo no one can see (its screen or page not shown) plays no run: every frame of a run redraws the
    // whole window.
    Timer {
        objectName: "cycle_timer"
        interval: 7000
        repeat: true
        running: logo.visible && Motion.brand_cycle
        onTriggered: d.begin_run()
    }
    onVisibleChanged: if (!visible) d.playing = false
    Timer {
        objectName: "stop_timer"
        interval: 1400
        repeat: true
        running: d.playing
        onTriggered: d.playing = false
    }

    Loader {
        objectName: "floor_spot"
        active: logo.show_spot
        visible: active
        x: 6 * logo.k
        y: 82.1 * logo.k
        sourceComponent: RadialSpot {
            width: 56 * logo.k
            height: 7 * logo.k
            color: "#30FFFFFF"
        }
    }
    LogoArt {
        objectName: "logo_box"
        size: logo.size
        tilt: d.pose.tilt
        wave1: d.pose.wave1
        wave2: d.pose.wave2
        blink: d.pose.blink
        show_cheeks: logo.show_cheeks
    }
}
