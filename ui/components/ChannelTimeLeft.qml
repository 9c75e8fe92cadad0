import QtQuick
import Korvante

// How long the programme on now still runs, over a 64-px progress bar; a 98-px column.
Item {
    id: column
    property channelRow row
    property color name_color: Theme.text
    property color secondary_color: Theme.text_muted
    readonly property real block_height: label.implicitHeight + 7 + 3
    readonly property real text_y: (68 - block_height) / 2

    width: 98
    height: 68
    Accessible.ignored: true

    Text {
        id: label
        objectName: "text"
        x: 0
        y: column.text_y
        width: 98
        height: implicitHeight
        text: column.row.time_left
        textFormat: Text.PlainText
        font.pointSize: TextSize.points(12 * Theme.scale)
        font.weight: 600
        color: column.secondary_color
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item {
        objectName: "bar_holder"
        x: 0
        y: column.text_y + label.implicitHeight + 7
        width: 98
        height: 3
        Rectangle {
            objectName: "track"
            readonly property color on_accent: Theme.accent_text
            x: 34
            width: 64
            height: 3
            radius: 2
            color: column.row.playing ? Qt.rgba(on_accent.r, on_accent.g, on_accent.b, on_accent.a * 0.18) : Theme.veil
            Rectangle {
                objectName: "fill"
                width: Math.max(0, Math.min(1, column.row.progress)) * 64
                height: 3
                radius: 2
                color: column.name_color
            }
        }
    }
}
