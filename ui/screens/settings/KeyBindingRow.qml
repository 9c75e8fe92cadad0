import QtQuick
import Korvante

// One action of a key table: its caption, its keys as chips (or "No key"), "Change"/"Cancel" and "Clear".
// A click on the row or on "Change" starts the wait for a new key by writing `key_capture_action`; the
// section's capture element takes the key.
Rectangle {
    id: row
    property string scope: "live"
    property string action
    property string caption
    property var key_names: []
    property bool unbound: false
    readonly property string capture_id: scope + ":" + action
    readonly property bool capturing: MainWindow.key_capture_action === capture_id
    readonly property string button_text: capturing ? "Cancel" : "Change"
    readonly property bool hovered: hover.hovered

    function toggle_capture() {
        MainWindow.key_capture_action = capturing ? "" : capture_id;
    }

    height: 54
    radius: 14
    color: capturing ? Theme.button_hover_fill : (hovered ? Theme.button_fill : Theme.row_fill)
    Behavior on color {
        enabled: Theme.animations
        ColorAnimation {
            duration: 180
            easing.type: Easing.Linear
        }
    }
    Accessible.ignored: true

    Item {
        objectName: "row_touch"
        anchors.fill: parent
        TapHandler {
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: row.toggle_capture()
        }
        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
    }

    // Right to left: Clear, Change/Cancel, the 8-px spacer, then the chips, the prompt or "No key".
    readonly property real clear_width: clear_loader.active ? clear_loader.width + 8 : 0
    readonly property real middle_width: capturing ? prompt.implicitWidth
                                                   : (unbound ? no_key.implicitWidth : chips.implicitWidth)
    readonly property real middle_x: change.x - 8 - 8 - middle_width

    Text {
        id: caption_text
        objectName: "key_caption"
        x: 18
        y: 9
        width: Math.max(0, row.middle_x - 8 - 18)
        height: row.height - 18
        text: row.caption
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        verticalAlignment: Text.AlignVCenter
        font.pointSize: TextSize.points(14 * Theme.scale)
        font.weight: 600
        color: Theme.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: prompt
        objectName: "capture_prompt"
        visible: row.capturing
        x: row.middle_x
        y: 9
        height: row.height - 18
        text: "Press the new key · Esc to cancel"
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        font.pointSize: TextSize.points(13 * Theme.scale)
        font.weight: 600
        color: Theme.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
    Text {
        id: no_key
        objectName: "no_key"
        visible: !row.capturing && row.unbound
        x: row.middle_x
        y: 9
        height: row.height - 18
        text: "No key"
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        font.pointSize: TextSize.points(13 * Theme.scale)
        color: Theme.text_faint
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }
    Row {
        id: chips
        objectName: "key_chips"
        visible: !row.capturing
        x: row.middle_x
        y: 9 + (row.height - 18 - 30) / 2
        spacing: 6
        Repeater {
            model: row.capturing ? [] : row.key_names
            delegate: KeyChip {
                required property string modelData
                key_text: modelData
            }
        }
    }
    PillButton {
        activeFocusOnTab: true
        id: change
        objectName: "change_button"
        x: row.width - 10 - row.clear_width - width
        y: 9
        height: 34
        width: implicitWidth
        text: row.button_text
        caption: row.button_text
        settings_shape: true
        onClicked: row.toggle_capture()
    }
    Loader {
        id: clear_loader
        objectName: "clear_button"
        active: !row.capturing && !row.unbound
        visible: active
        x: row.width - 10 - width
        y: 9
        width: item ? item.implicitWidth : 0
        height: 34
        sourceComponent: PillButton {
            activeFocusOnTab: true
            height: 34
            text: "Clear"
            caption: "Clear"
            settings_shape: true
            onClicked: MainWindow.invoke_clear_key_binding(row.scope, row.action)
        }
    }
}
