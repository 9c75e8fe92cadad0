import QtQuick
import Korvante

// Section 4 of the settings page, "Sync with your devices": the switch, the status line, the devices
// found, "Sync now" while sync is on, and how it works. The page gives it the section width and shows it
// at its implicitHeight.
Item {
    id: section
    objectName: "sync_settings"
    implicitHeight: box.height

    Column {
        id: box
        objectName: "sync_box"
        width: section.width
        spacing: 12

        SettingsToggleRow {
            objectName: "sync_switch"
            width: box.width
            label: "Sync with your phone and TV"
            description: "Favourites, My list, Continue watching and saved programmes stay the same on every device with the same IPTV account, over your home network. No server, no account, no code to type."
            is_on: MainWindow.sync_enabled_flag
            onToggled: MainWindow.invoke_toggle_sync()
        }
        Text {
            objectName: "sync_status"
            width: box.width
            text: MainWindow.sync_status_text
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pointSize: TextSize.points(14 * Theme.scale)
            color: Theme.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Repeater {
            model: MainWindow.sync_peer_rows
            delegate: SyncDeviceRow {
                required property int index
                objectName: "sync_device_" + index
                width: box.width
            }
        }
        Loader {
            objectName: "sync_now_block"
            active: MainWindow.sync_enabled_flag
            visible: active
            width: box.width
            sourceComponent: SyncNowBlock {}
        }
        Text {
            objectName: "sync_how"
            width: box.width
            text: "How it works: the KORVANTE apps on your phone, TV and this computer find each other on the same Wi-Fi or network. They share items only when they have the same IPTV account (the same Xtream username and password, or the same playlist link), and only for profiles with the same name. What they send is encrypted with a key made from that account."
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pointSize: TextSize.points(13 * Theme.scale)
            color: Theme.text_faint
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
