import QtQuick
import Korvante

// The on-screen keypad: twelve round keys in four rows, each raising `press_pin_key` with its id ("0" to
// "9", "back", "ok"). It shows nothing of what was typed and takes no keys itself.
Column {
    id: keypad
    width: 340
    height: 308
    spacing: 12
    Accessible.ignored: true

    // One round key. OK wears the accent and does not light up under the pointer.
    component Key: Rectangle {
        id: cell
        property string key_id
        property string label
        readonly property bool is_ok: key_id === "ok"
        readonly property bool pressed: tap.pressed
        readonly property bool hovered: hover.hovered

        objectName: "pin_key_" + key_id
        width: 68
        height: 68
        radius: 34
        color: {
            if (is_ok)
                return pressed ? Shade.darker(Theme.accent, 0.12) : Theme.accent;
            return pressed ? Theme.button_hover_fill : (hovered ? Theme.button_fill : Theme.row_fill);
        }
        Accessible.ignored: true
        Behavior on color {
            enabled: Theme.animations
            ColorAnimation {
                duration: 150
                easing.type: Easing.Linear
            }
        }

        Item {
            anchors.fill: parent
            TapHandler {
                id: tap
                gesturePolicy: TapHandler.WithinBounds
                onTapped: MainWindow.invoke_press_pin_key(cell.key_id)
            }
            HoverHandler {
                id: hover
                cursorShape: Qt.PointingHandCursor
            }
        }
        Text {
            objectName: "pin_key_label"
            visible: cell.label !== ""
            text: cell.label
            textFormat: Text.PlainText
            width: implicitWidth
            height: implicitHeight
            x: (68 - width) / 2
            y: (68 - height) / 2
            font.pointSize: TextSize.points(22 * Theme.scale)
            font.weight: 600
            color: cell.is_ok ? Theme.accent_text : Theme.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
        StrokeIcon {
            objectName: "pin_key_icon"
            visible: cell.label === ""
            x: 23
            y: 23
            width: 22
            height: 22
            tint: Theme.text
            path: visible ? IconPaths.back_arrow : ""
        }
    }

    Repeater {
        model: [["1", "2", "3"], ["4", "5", "6"], ["7", "8", "9"], ["back", "0", "ok"]]
        delegate: Item {
            id: keyRow
            required property var modelData
            width: keypad.width
            height: 68
            Accessible.ignored: true
            Row {
                x: (parent.width - width) / 2
                spacing: 14
                Repeater {
                    model: keyRow.modelData
                    delegate: Key {
                        required property string modelData
                        key_id: modelData
                        label: modelData === "back" ? "" : (modelData === "ok" ? "OK" : modelData)
                    }
                }
            }
        }
    }
}
