import QtQuick
import Korvante

// The dark pill with the yellow word "AD".
Rectangle {
    id: badge
    // Multiplier of the 11-px font size.
    property real text_scale: 1

    width: word.width + 12
    height: 20
    radius: 6
    color: "#0E1120"
    Accessible.ignored: true

    Text {
        id: word
        objectName: "word"
        text: "AD"
        width: implicitWidth
        height: implicitHeight
        x: (badge.width - width) / 2
        y: (20 - height) / 2
        color: Theme.highlight
        font.weight: 800
        font.pointSize: TextSize.points(11 * badge.text_scale)
        font.letterSpacing: 0.8
        Accessible.role: Accessible.StaticText
        Accessible.name: "AD"
    }
}
