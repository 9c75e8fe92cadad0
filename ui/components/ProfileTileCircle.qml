import QtQuick
import Korvante

// The 120-px circle of a "Who's watching?" tile: it rises and shows its border while the pointer is
// over the tile, and holds the profile's badge or, on the "Add profile" tile, the plus mark.
Rectangle {
    id: circle
    property bool hovered: false
    property bool add_tile: false
    property profileInfo profile

    x: 18
    y: hovered ? 4 : 10
    width: 120
    height: 120
    radius: 60
    color: "transparent"
    border.width: 2
    border.color: hovered ? Theme.text : "#00FFFFFF"
    Accessible.ignored: true
    Behavior on y {
        enabled: Theme.animations
        NumberAnimation {
            duration: 250
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Motion.lift_curve
        }
    }
    Behavior on border.color {
        enabled: Theme.animations
        ColorAnimation {
            duration: 200
            easing.type: Easing.Linear
        }
    }

    Loader {
        objectName: "face"
        active: !circle.add_tile
        visible: active
        anchors.fill: parent
        sourceComponent: Item {
            ProfileTileFace {
                profile: circle.profile
            }
        }
    }
    Loader {
        objectName: "add_mark"
        active: circle.add_tile
        visible: active
        anchors.fill: parent
        sourceComponent: Item {
            ProfileTileAddMark {}
        }
    }
}
