import QtQuick
import Korvante

// Two text fields side by side, 12 px apart: each gets its caption's natural width and half of what is
// left over, so a long typed text never widens either.
Item {
    id: pair
    property alias first: first_field
    property alias second: second_field
    readonly property real spare: width - 12 - first_field.implicitWidth - second_field.implicitWidth

    implicitWidth: first_field.implicitWidth + 12 + second_field.implicitWidth
    implicitHeight: Math.max(first_field.implicitHeight, second_field.implicitHeight)
    Accessible.ignored: true

    TextField {
        id: first_field
        x: 0
        width: Math.max(0, implicitWidth + pair.spare / 2)
        height: pair.height
    }
    TextField {
        id: second_field
        x: first_field.width + 12
        width: Math.max(0, implicitWidth + pair.spare / 2)
        height: pair.height
    }
}
