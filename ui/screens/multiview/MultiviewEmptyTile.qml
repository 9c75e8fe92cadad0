import QtQuick
import Korvante

// The face of a tile without a channel: the "Add a channel" pill centred in the tile and the tile's
// number under it.
Item {
    id: face
    property int tile_index: 0
    signal channel_asked(point scene_position)
    readonly property real button_width: addLabel.implicitWidth + 61
    readonly property real block_height: 44 + 12 + tileLabel.implicitHeight
    readonly property real block_y: (MultiviewWindow.tile_height - block_height) / 2

    x: 0
    y: 0
    width: MultiviewWindow.tile_width
    height: MultiviewWindow.tile_height
    Accessible.ignored: true

    Rectangle {
        objectName: "add_button"
        x: Math.max((MultiviewWindow.tile_width - face.button_width) / 2, 0)
        y: face.block_y
        width: face.button_width
        height: 44
        radius: 22
        color: tap.pressed ? "#2BFFFFFF" : hover.hovered ? Theme.button_hover_fill : Theme.button_fill
        Behavior on color {
            enabled: Theme.animations
            ColorAnimation {
                duration: 180
                easing.type: Easing.Linear
            }
        }
        Accessible.role: Accessible.Button
        Accessible.name: "Add a channel"
        Accessible.onPressAction: MultiviewWindow.invoke_change_tile(face.tile_index)

        TapHandler {
            id: tap
            // A double click is two requests from the button, never the tile's own double click beneath.
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: point => {
                MultiviewWindow.invoke_change_tile(face.tile_index);
                face.channel_asked(point.scenePosition);
            }
        }
        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
        StrokeIcon {
            objectName: "plus"
            x: 16
            y: 13.5
            width: 17
            height: 17
            tint: Theme.text
            path: "M12 5v14M5 12h14"
        }
        Text {
            id: addLabel
            objectName: "add_label"
            x: 41
            y: 0
            height: 44
            text: "Add a channel"
            verticalAlignment: Text.AlignVCenter
            font.pointSize: TextSize.points(14 * Theme.scale)
            font.weight: 600
            color: Theme.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Text {
        id: tileLabel
        objectName: "tile_label"
        x: 0
        y: face.block_y + 56
        width: MultiviewWindow.tile_width
        text: "Tile " + (face.tile_index + 1)
        horizontalAlignment: Text.AlignHCenter
        font.pointSize: TextSize.points(12 * Theme.scale)
        color: Theme.text_faint
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
