import QtQuick
import Korvante

// The name of the rail entry under the pointer: a light pill beside the rail, centred 24 px below the
// entry's top edge, as wide as its text plus 22.
Item {
    id: tip_root
    property string label
    // The hovered entry's top edge in this item's coordinates.
    property real nav_y

    Accessible.ignored: true

    BoxShadow {
        x: box.x
        y: box.y
        width: box.width
        height: box.height
        radius: 8
        color: "#80000000"
        offset_y: 6
        blur: 16
    }
    Rectangle {
        id: box
        objectName: "nav_tooltip"
        x: 86
        y: tip_root.nav_y + 24 - 15
        width: tip.implicitWidth + 22
        height: 30
        radius: 8
        color: Theme.text
        border.width: 0
        Accessible.ignored: true
        Text {
            id: tip
            objectName: "nav_tooltip_text"
            x: (box.width - implicitWidth) / 2
            y: (30 - implicitHeight) / 2
            text: tip_root.label
            textFormat: Text.PlainText
            color: Theme.background
            font.pointSize: TextSize.points(12 * Theme.scale)
            font.weight: 600
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
