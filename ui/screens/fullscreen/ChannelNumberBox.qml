import QtQuick
import Korvante

// The channel number being typed, top right over whatever shows: at least 120 wide, growing to the left.
Item {
    id: box_root
    readonly property real box_width: Math.max(digits.implicitWidth + 48, 120)

    Accessible.ignored: true

    BoxShadow {
        x: box.x
        y: box.y
        width: box.width
        height: box.height
        radius: 20
        color: "#99000000"
        offset_y: 14
        blur: 30
    }
    Rectangle {
        id: box
        objectName: "number_box"
        x: box_root.width - box_root.box_width - 36
        y: 30
        width: box_root.box_width
        height: 84
        radius: 20
        color: "#F2151518"
        border.width: 1
        border.color: Theme.panel_border
        Accessible.ignored: true
        Text {
            id: digits
            objectName: "number_digits"
            x: (box.width - implicitWidth) / 2
            y: (84 - implicitHeight) / 2
            text: MainWindow.side_panel_text
            textFormat: Text.PlainText
            color: Theme.text
            font.pointSize: TextSize.points(44 * Theme.scale)
            font.weight: 700
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
