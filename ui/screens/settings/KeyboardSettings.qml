import QtQuick
import Korvante

// Section 10 of the settings page, "Keyboard": the keys of live TV and of films and series, one row per
// action, each scope with its reset button; the capture element exists while a row waits for a key.
Item {
    id: section
    objectName: "keyboard_settings"
    implicitHeight: column.implicitHeight
    implicitWidth: column.implicitWidth

    component ResetRow: Item {
        id: reset_row
        property string label
        property string scope
        height: 48
        PillButton {
            activeFocusOnTab: true
            objectName: "reset_" + reset_row.scope
            x: 0
            y: 4
            height: 44
            width: implicitWidth
            text: reset_row.label
            caption: reset_row.label
            settings_shape: true
            onClicked: MainWindow.invoke_reset_keys(reset_row.scope)
        }
    }

    Column {
        id: column
        width: section.width
        spacing: 8

        SettingsHeading {
            objectName: "live_keys_heading"
            width: column.width
            box_height: 30
            verticalAlignment: Text.AlignVCenter
            text: "Watching live TV"
        }
        Repeater {
            model: MainWindow.key_rows_live
            delegate: KeyBindingRow {
                required property var row
                width: column.width
                scope: "live"
                action: row.action
                caption: row.caption
                key_names: row.keys
                unbound: row.unassigned
            }
        }
        ResetRow {
            width: column.width
            label: "Put the live TV keys back"
            scope: "live"
        }
        SettingsHeading {
            objectName: "vod_keys_heading"
            width: column.width
            box_height: 44
            text: "Films and series, full screen"
        }
        Repeater {
            model: MainWindow.key_rows_vod
            delegate: KeyBindingRow {
                required property var row
                width: column.width
                scope: "vod"
                action: row.action
                caption: row.caption
                key_names: row.keys
                unbound: row.unassigned
            }
        }
        ResetRow {
            width: column.width
            label: "Put the film keys back"
            scope: "vod"
        }
        SettingsNote {
            objectName: "keys_note"
            width: column.width
            text: "Esc, the number keys (channel numbers) and Ctrl shortcuts always keep their job. A key given to one action leaves the one it had."
        }
        Loader {
            objectName: "key_capture"
            active: MainWindow.key_capture_action !== ""
            visible: active
            width: 0
            height: 0
            sourceComponent: KeyCaptureScope {}
        }
    }
}
