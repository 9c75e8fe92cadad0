import QtQuick
import Korvante

// The mark of the control that has the keys: an accent ring 3 px outside its parent, following its
// corner radius, drawn only while the parent has the active focus.
Rectangle {
    id: mark
    // The corner radius of what it rings.
    property real target_radius: parent && parent.radius !== undefined ? parent.radius : 8

    anchors.fill: parent
    anchors.margins: -3
    radius: target_radius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: !!parent && parent.activeFocus
    Accessible.ignored: true
}
