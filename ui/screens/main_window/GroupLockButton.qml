import QtQuick
import Korvante

// "Lock group" / "Unlock group": a 34-high pill in the finder's count row, centred in its cell.
Item {
    id: button
    readonly property string label: MainWindow.current_group_locked ? "Unlock group" : "Lock group"
    readonly property real pill_width: 16 + 17 + 8 + caption.implicitWidth + 20

    implicitWidth: pill_width
    implicitHeight: 34
    Accessible.ignored: true

    Rectangle {
        id: pill
        objectName: "lock_pill"
        y: Math.max(0, button.height - 34) / 2
        width: Math.max(button.pill_width, Math.min(button.width, button.pill_width))
        height: 34
        radius: 17
        color: tap.pressed ? "#2BFFFFFF" : (hover.hovered ? Theme.button_hover_fill : Theme.button_fill)
        Behavior on color {
            enabled: Theme.animations
            ColorAnimation {
                duration: 180
                easing.type: Easing.Linear
            }
        }
        Accessible.role: Accessible.Button
        Accessible.name: button.label

        Item {
            objectName: "touch_area"
            anchors.fill: parent
            TapHandler {
                id: tap
                onTapped: MainWindow.invoke_toggle_group_lock()
            }
            HoverHandler {
                id: hover
                cursorShape: Qt.PointingHandCursor
            }
        }
        StrokeIcon {
            x: 16
            y: 8.5
            width: 17
            height: 17
            path: "M6 11h12v10H6zM8 11V8a4 4 0 0 1 8 0v3"
            tint: Theme.text
        }
        Text {
            id: caption
            objectName: "lock_label"
            x: 41
            height: 34
            text: button.label
            color: Theme.text
            font.pointSize: TextSize.points(14 * Theme.scale)
            font.weight: 600
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
