import QtQuick
import Korvante

// One channel of the multiview picker: its number, its name and, when it has one, its group. A click
// chooses it.
Rectangle {
    id: entry
    property int row_index: 0
    property var picker_row: ({ group: "", name: "", number: "" })
    // Reached with Down and Up from the search field: lit as under the pointer, and read as selected.
    property bool current: false
    // Where the click that chose the row was, for the picker that it usually closes.
    signal picked_at(point scene_position)

    height: 46
    radius: 10
    color: hover.hovered || current ? Theme.button_fill : "transparent"
    border.width: current ? 1 : 0
    border.color: Theme.strong_border
    Accessible.role: Accessible.ListItem
    Accessible.name: picker_row.name
    Accessible.selectable: true
    Accessible.selected: current
    Accessible.onPressAction: MultiviewWindow.invoke_channel_picked(entry.row_index)

    // The default drag threshold keeps the list flickable under a press on a row.
    TapHandler {
        onTapped: point => {
            entry.picked_at(point.scenePosition);
            MultiviewWindow.invoke_channel_picked(entry.row_index);
        }
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    Text {
        objectName: "number"
        x: 12
        width: 42
        height: 46
        text: entry.picker_row.number
        clip: true
        verticalAlignment: Text.AlignVCenter
        font.pointSize: TextSize.points(13 * Theme.scale)
        color: Theme.text_faint
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Column {
        x: 66
        width: Math.max(entry.width - 78, 0)
        anchors.verticalCenter: parent.verticalCenter
        Text {
            objectName: "name"
            width: parent.width
            text: entry.picker_row.name
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pointSize: TextSize.points(14 * Theme.scale)
            font.weight: 600
            color: Theme.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            objectName: "group"
            active: entry.picker_row.group !== ""
            visible: active
            width: parent.width
            sourceComponent: Text {
                width: parent ? parent.width : 0
                text: entry.picker_row.group
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pointSize: TextSize.points(11 * Theme.scale)
                color: Theme.text_muted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
