import QtQuick
import Korvante

// The hover controls of a tile with a channel, in its top right corner: "Change", "Full screen" and the
// cross that empties the tile.
Item {
    id: controls
    property int tile_index: 0
    signal channel_asked(point scene_position)
    readonly property real row_width: change.width + full.width + cross.width + 12

    x: MultiviewWindow.tile_width - row_width - 12
    y: 10
    width: MultiviewWindow.tile_width
    height: 34
    Accessible.ignored: true

    component ControlButton: Rectangle {
        id: button
        property string label
        property string name
        property alias content: holder.data
        property real content_width: 0
        property real padding: 20
        signal clicked
        // After `clicked`, for a pointer click: where it was.
        signal tapped_at(point scene_position)
        width: content_width + 2 * padding
        height: 34
        radius: 17
        color: tap.pressed ? "#2BFFFFFF" : hover.hovered ? Theme.button_hover_fill : Theme.button_fill
        Behavior on color {
            enabled: Theme.animations
            ColorAnimation {
                duration: 180
                easing.type: Easing.Linear
            }
        }
        Accessible.role: Accessible.Button
        Accessible.name: name
        Accessible.onPressAction: button.clicked()
        Item {
            id: holder
            x: button.padding
            width: button.content_width
            height: 34
        }
        TapHandler {
            id: tap
            // The button keeps its clicks: the tile's own touch area beneath never sees them.
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: point => {
                button.clicked();
                button.tapped_at(point.scenePosition);
            }
        }
        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
    }
    component ControlLabel: Text {
        height: 34
        verticalAlignment: Text.AlignVCenter
        font.pointSize: TextSize.points(14 * Theme.scale)
        font.weight: 600
        color: Theme.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ControlButton {
        id: change
        objectName: "change"
        x: 0
        name: "Change"
        content_width: changeLabel.implicitWidth
        content: ControlLabel {
            id: changeLabel
            text: "Change"
        }
        onClicked: MultiviewWindow.invoke_change_tile(controls.tile_index)
        onTapped_at: at => controls.channel_asked(at)
    }
    ControlButton {
        id: full
        objectName: "full_screen"
        x: change.width + 6
        name: "Full screen"
        content_width: fullLabel.implicitWidth
        content: ControlLabel {
            id: fullLabel
            text: "Full screen"
        }
        onClicked: MultiviewWindow.invoke_full_screen_tile(controls.tile_index)
    }
    ControlButton {
        id: cross
        objectName: "remove"
        x: change.width + full.width + 12
        name: "Remove"
        padding: 15
        content_width: 17
        content: StrokeIcon {
            y: 8.5
            width: 17
            height: 17
            tint: Theme.text
            path: "M6 6l12 12M18 6L6 18"
        }
        onClicked: MultiviewWindow.invoke_remove_tile(controls.tile_index)
    }
}
