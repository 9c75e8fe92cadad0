import QtQuick
import Korvante

// One tile of the multiview window: its place in the grid, the picture of its player, the empty face,
// the status message, the title pill and the hover controls. The heard tile has a thicker accent border.
Item {
    id: tile
    property int tile_index: 0
    property var tile_row: ({ title: "", status: "", empty: true, heard: false })
    property real frame_height: 0
    signal keys_wanted
    // A click here asked for a channel (and may have opened the picker over it).
    signal channel_asked(point scene_position)

    readonly property bool shown: tile_index < MultiviewWindow.tile_count
    readonly property bool has_channel: !tile_row.empty
    readonly property bool picture_shown: !tile_row.empty && tile_row.status === ""
    readonly property bool status_shown: !tile_row.empty && tile_row.status !== ""
    readonly property var picture: tile_index === 0 ? MultiviewWindow.tile_texture_0
                                 : tile_index === 1 ? MultiviewWindow.tile_texture_1
                                 : tile_index === 2 ? MultiviewWindow.tile_texture_2 : MultiviewWindow.tile_texture_3

    objectName: "tile_" + tile_index
    visible: shown
    enabled: shown
    x: 12 + (tile_index % 2) * (MultiviewWindow.tile_width + 10)
    y: MultiviewWindow.tile_count === 4 ? 64 + Math.floor(tile_index / 2) * (MultiviewWindow.tile_height + 10)
                                        : 64 + (frame_height - 76 - MultiviewWindow.tile_height) / 2
    width: MultiviewWindow.tile_width
    height: MultiviewWindow.tile_height
    Accessible.ignored: true

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        color: "#0E0E11"
        radius: 14
        Accessible.ignored: true
    }
    // The picture rounds its own corners: under the clip's layer each new picture would redraw it.
    VideoItem {
        objectName: "picture"
        anchors.fill: parent
        radius: 14
        visible: tile.picture_shown
        frame: tile.picture
        Accessible.role: Accessible.Graphic
        Accessible.name: ""
    }
    RoundedClip {
        objectName: "clip"
        anchors.fill: parent
        radius: 14

        Item {
            id: touch
            objectName: "touch"
            anchors.fill: parent
            TapHandler {
                onTapped: {
                    tile.keys_wanted();
                    MultiviewWindow.invoke_hear_tile(tile.tile_index);
                }
                onDoubleTapped: {
                    if (tile.tile_row.empty)
                        MultiviewWindow.invoke_change_tile(tile.tile_index);
                    else
                        MultiviewWindow.invoke_full_screen_tile(tile.tile_index);
                }
            }
            HoverHandler {
                id: hover
                cursorShape: Qt.PointingHandCursor
            }
            Loader {
                objectName: "controls"
                active: tile.has_channel && hover.hovered
                visible: active
                sourceComponent: MultiviewTileControls {
                    tile_index: tile.tile_index
                    onChannel_asked: at => tile.channel_asked(at)
                }
            }
        }
        Loader {
            objectName: "empty_face"
            active: tile.tile_row.empty
            visible: active
            sourceComponent: MultiviewEmptyTile {
                tile_index: tile.tile_index
                onChannel_asked: at => tile.channel_asked(at)
            }
        }
        Loader {
            objectName: "status"
            active: tile.status_shown
            visible: active
            sourceComponent: Text {
                objectName: "status_text"
                x: 24
                y: 0
                width: MultiviewWindow.tile_width - 48
                height: MultiviewWindow.tile_height
                text: tile.tile_row.status
                color: Theme.text_secondary
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pointSize: TextSize.points(14 * Theme.scale)
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Loader {
            objectName: "title"
            active: tile.has_channel
            visible: active
            sourceComponent: MultiviewTileTitle {
                tile_index: tile.tile_index
                title: tile.tile_row.title
                heard: tile.tile_row.heard
            }
        }
    }
    Rectangle {
        objectName: "border"
        anchors.fill: parent
        color: "transparent"
        radius: 14
        border.width: tile.tile_row.heard ? 2 : 1
        border.color: tile.tile_row.heard ? Theme.accent : "#14FFFFFF"
        Accessible.ignored: true
    }
}
