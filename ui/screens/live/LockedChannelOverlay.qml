import QtQuick
import Korvante

// The lock screen over the live picture while the tuned channel is locked: the padlock, "This channel is
// locked" and "Enter the PIN", stacked 14 apart and centred in the frame. The button asks the
// application to unlock; the overlay goes when the application clears `lock_screen_shown`. While no
// parental PIN exists the lock cannot be checked: the screen says so and its button makes a PIN instead.
Rectangle {
    id: overlay
    readonly property bool without_pin: !MainWindow.has_parental_pin
    readonly property real hint_height: without_pin ? hint.implicitHeight + 14 : 0
    readonly property real stack_height: 34 + 14 + title.implicitHeight + hint_height + 14 + 44
    readonly property real stack_y: (height - stack_height) / 2

    color: Theme.background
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
            tint: Theme.text_secondary
        }
    }
    Text {
        id: title
        objectName: "lock_title"
        y: overlay.stack_y + 34 + 14
        width: overlay.width
        height: implicitHeight
        text: "This channel is locked"
        color: Theme.text_secondary
        font.pointSize: TextSize.points(15 * Theme.scale)
        font.weight: 600
        horizontalAlignment: Text.AlignHCenter
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: hint
        objectName: "lock_no_pin_hint"
        visible: overlay.without_pin
        x: Math.max(overlay.width - width, 0) / 2
        y: title.y + title.implicitHeight + 14
        width: Math.min(overlay.width - 40, 420)
        text: "No parental PIN is set, so this lock cannot be checked. Make a PIN, then enter it to watch."
        color: Theme.text_muted
        font.pointSize: TextSize.points(13 * Theme.scale)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
    Item {
        objectName: "lock_button_row"
        y: title.y + title.implicitHeight + overlay.hint_height + 14
        width: overlay.width
        height: 44
        PillButton {
            id: pin_button
            objectName: "enter_pin_button"
            x: Math.max(overlay.width - width, 0) / 2
            width: implicitWidth
            height: 44
            accent: true
            text: overlay.without_pin ? "Make a parental PIN" : "Enter the PIN"
            caption: text
            caption_weight: 700
            caption_size: 14
            onClicked: MainWindow.invoke_unlock_current_channel()
        }
    }
}
