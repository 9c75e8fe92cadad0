import QtQuick
import Korvante

// The ten drawn parts of the logo mark in their drawing order, with the antenna group, the eyes and
// the cheeks, posed by the values of the embedding logo. Shared by BrandLogo and BusyLogo.
Item {
    id: art
    property real size: 38
    readonly property real k: size / 68
    property real tilt: 0
    property real wave1: 0
    property real wave2: 0
    property real blink: 1
    property real sway: 0
    property bool show_cheeks: false

    width: size
    height: size * 90 / 68
    Accessible.ignored: true

    component Part: LogoGlyph {
        width: art.size
        height: art.height
        scale_factor: art.k
    }

    // Legs.
    Part {
        objectName: "legs"
        path: "M 36 77 L 31 89 M 72 77 L 77 89"
        stroke: "#BFC4CC"
        weight: 3.4
    }
    Item {
        objectName: "antenna_group"
        width: art.width
        height: art.height
        transform: Rotation {
            origin.x: 44 * art.k
            origin.y: 36 * art.k
            angle: art.tilt
        }
        Item {
            width: art.width
            height: art.height
            Part {
                objectName: "stick"
                path: "M 64 38 L 75 10"
                stroke: "#E9ECF5"
                weight: 2.6
            }
            Part {
                objectName: "rungs"
                path: "M 66 24 L 73 24 M 68.7 19 L 74.2 19 M 71.4 14 L 75.4 14"
                stroke: "#E9ECF5"
                weight: 2
            }
            Rectangle {
                objectName: "antenna_foot"
                x: 40.5 * art.k
                y: 32.6 * art.k
                width: 7 * art.k
                height: 4.4 * art.k
                radius: 1.2 * art.k
                color: "#E9ECF5"
            }
            Item {
                objectName: "inner_wave"
                width: art.width
                height: art.height
                opacity: art.wave1
                visible: opacity > 0
                Part {
                    path: "M 74.31 6.06 Q 75.61 5.83 76.80 6.43 Q 77.98 7.02 78.57 8.20 Q 79.17 9.39 78.94 10.69"
                    stroke: Theme.highlight
                    weight: 2.2
                }
            }
            Item {
                objectName: "outer_wave"
                width: art.width
                height: art.height
                opacity: art.wave2
                visible: opacity > 0
                Part {
                    path: "M 73.70 2.61 Q 76.15 2.18 78.37 3.30 Q 80.59 4.41 81.70 6.63 Q 82.82 8.85 82.39 11.30"
                    stroke: Theme.highlight
                    weight: 2.2
                }
            }
        }
    }
    Part {
        objectName: "body_outline"
        path: art.body_path
        stroke: "#E9ECF5"
        weight: 2.6
    }
    Part {
        objectName: "body"
        path: art.body_path
        fill: "#0E1120"
        weight: 0
    }
    Part {
        objectName: "screen"
        path: "M 36 41 Q 54 40 72 41 Q 76.5 41 76.5 45.5 Q 77.5 56 76.5 66.5 Q 76.5 71 72 71 Q 54 72 36 71 Q 31.5 71 31.5 66.5 Q 30.5 56 31.5 45.5 Q 31.5 41 36 41 Z"
        stroke: "#FFFFFF"
        fill: Theme.brand
        weight: 1.4
    }
    Part {
        objectName: "glint"
        path: "M 35 50 Q 35 44.5 40.5 44.5"
        stroke: "#E6FFFFFF"
        weight: 1.5
    }
    Repeater {
        model: [44.2, 59.4]
        Rectangle {
            objectName: "eye"
            readonly property real h: 8 * art.k * art.blink
            x: (modelData - 20 + art.sway) * art.k
            y: 50 * art.k - h / 2
            width: 4.4 * art.k
            height: h
            radius: Math.min(h, 4.4 * art.k) / 2
            color: "#FFFFFF"
        }
    }
    Part {
        objectName: "smile"
        path: "M 49 60 Q 54 64.5 59 60"
        stroke: "#FFFFFF"
        weight: 2.4
    }
    Loader {
        objectName: "left_cheek"
        active: art.show_cheeks
        visible: active
        x: 18.2 * art.k
        y: 56.4 * art.k
        sourceComponent: Rectangle {
            width: 4.8 * art.k
            height: 3.2 * art.k
            radius: 1.6 * art.k
            color: "#FF8FB1"
        }
    }
    Loader {
        objectName: "right_cheek"
        active: art.show_cheeks
        visible: active
        x: 45 * art.k
        y: 56.4 * art.k
        sourceComponent: Rectangle {
            width: 4.8 * art.k
            height: 3.2 * art.k
            radius: 1.6 * art.k
            color: "#FF8FB1"
        }
    }

    readonly property string body_path: "M 33 36 Q 54 34.5 75 36 Q 80.5 36 80.5 41.5 Q 82 56 80.5 70.5 Q 80.5 76 75 76 Q 54 77.5 33 76 Q 27.5 76 27.5 70.5 Q 26 56 27.5 41.5 Q 27.5 36 33 36 Z"
}
