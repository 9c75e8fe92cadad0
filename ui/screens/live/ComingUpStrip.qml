import QtQuick
import Korvante

// The programmes after the one on air, up to three equal 80-px cards 10 apart; they only brighten and
// lift under the pointer.
Item {
    id: strip
    readonly property int count: tiles.count
    readonly property real tile_width: count > 0 ? (width - 10 * (count - 1)) / count : 0

    implicitHeight: 80
    height: 80
    Accessible.ignored: true

    Repeater {
        id: tiles
        model: MainWindow.now_next_rows
        delegate: ImageCaptionBlock {
            required property int index
            required property var row
            objectName: "coming_up_tile_" + index
            x: index * (strip.tile_width + 10)
            width: strip.tile_width
            info.caption: row.start_time
            info.title: row.title
        }
    }
}
