import QtQuick
import Korvante

// One key of a key row: its name centred in a framed chip, 30 px high and at least 30 wide.
Rectangle {
    id: chip
    property string key_text
    width: Math.max(30, label.implicitWidth + 18)
    height: 30
    radius: 8
    color: "#14FFFFFF"
    border.width: 1
    border.color: "#2EFFFFFF"
    Accessible.ignored: true

    Text {
        id: label
        x: (chip.width - implicitWidth) / 2
        y: (chip.height - implicitHeight) / 2
        text: chip.key_text
        textFormat: Text.PlainText
        font.pointSize: TextSize.points(13 * Theme.scale)
        font.weight: 700
        color: Theme.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
