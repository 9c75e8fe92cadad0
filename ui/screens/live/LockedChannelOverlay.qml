import QtQuick
import Korvante

// The lock screen over the live picture while the tuned channel is locked: the padlock, "This channel is
// locked" and "Enter the PIN", stacked 14 apart and centred in the frame. The button asks the
// application to unlock; the overlay goes when the application clears `lock_screen_shown`.
Rectangle {
    id: overlay
    readonly property real stack_height: 34 + 14 + title.implicitHeight + 14 + 44
    readonly property real stack_y: (height - stack_height) / 2

    color: "#0B0B0D"
    implicitWidth: Math.max(title.implicitWidth, 34, pin_button.implicitWidth)
    implicitHeight: stack_height
    Accessible.ignored: true

    Item {
        objectName: "lock_icon_row"
        y: overlay.stack_y
        width: overlay.width
        height: 34
        StrokeIcon {
            objectName: "lock_icon"
            x: Math.max(overlay.width - 34, 0) / 2
            width: 34
            height: 34
            path: "M6 11h12v10H6zM8 11V8a4 4 0 0 1 8 0v3"
            tint: "#B4B4BA"
        }
    }
    Text {
        id: title
        objectName: "lock_title"
        y: overlay.stack_y + 34 + 14
        width: overlay.width
        height: implicitHeight
        text: "This channel is locked"
        color: "#B4B4BA"
        font.pointSize: TextSize.points(15 * Theme.scale)
        font.weight: 600
        horizontalAlignment: Text.AlignHCenter
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item {
        objectName: "lock_button_row"
        y: title.y + title.implicitHeight + 14
        width: overlay.width
        height: 44
        PillButton {
            id: pin_button
            objectName: "enter_pin_button"
            x: Math.max(overlay.width - width, 0) / 2
            width: implicitWidth
            height: 44
            accent: true
            text: "Enter the PIN"
            caption: "Enter the PIN"
            caption_weight: 700
            caption_size: 14
            onClicked: MainWindow.invoke_unlock_current_channel()
        }
    }
}
