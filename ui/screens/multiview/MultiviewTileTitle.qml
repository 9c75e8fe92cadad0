import QtQuick
import Korvante

// The title pill of a tile with a channel: its number, two spaces and the channel name, after a speaker
// while the tile is heard. A long name widens the pill; the tile's clip cuts it.
Rectangle {
    id: pill
    property int tile_index: 0
    property string title
    property bool heard: false
    readonly property real text_x: heard ? 33 : 12

    x: 12
    y: 12
    width: text_x + label.implicitWidth + 12
    height: 30
    radius: 15
    color: "#A6000000"
    Accessible.ignored: true

    Loader {
        objectName: "speaker"
        active: pill.heard
        visible: active
        x: 12
        y: 8
        sourceComponent: StrokeIcon {
            width: 14
            height: 14
            tint: Theme.text
            path: "M4 9H8L13 5V19L8 15H4ZM16 9A4 4 0 0 1 16 15M18.5 6.5A7.5 7.5 0 0 1 18.5 17.5"
        }
    }
    Text {
        id: label
        objectName: "title_text"
        x: pill.text_x
        y: 0
        height: 30
        text: (pill.tile_index + 1) + "  " + pill.title
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        font.pointSize: TextSize.points(13 * Theme.scale)
        font.weight: 700
        Accessible.role: Accessible.StaticText
        // The speaker is drawn only: a screen reader is told in the title which tile is heard.
        Accessible.name: pill.heard ? text + " · heard" : text
    }
}
