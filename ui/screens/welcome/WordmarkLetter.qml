import QtQuick
import Korvante

// One letter of the welcome wordmark in its cell, hanging from the cell's top by `rise` while it
// comes in.
Item {
    id: cell
    property int letter_index: 0
    property string letter
    property real elapsed: 0
    readonly property real rise: Welcome.letter_rise(elapsed, letter_index)

    width: glyph.implicitWidth
    height: 72
    Accessible.ignored: true

    Text {
        id: glyph
        objectName: "welcome_letter"
        x: (cell.width - implicitWidth) / 2
        y: cell.rise
        opacity: Welcome.letter_opacity(cell.elapsed, cell.letter_index)
        text: cell.letter
        font.pointSize: TextSize.points(64 * Theme.scale)
        font.weight: 800
        font.italic: true
        color: cell.letter_index < 4 ? "#FFFFFF" : Theme.highlight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
