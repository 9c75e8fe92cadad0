import QtQuick
import Korvante

// A portal's sign-in again in the playlist editor: its fields as sign-in asks for them, but its address,
// which the library has. "Sign in" hands on the typed fields in their order on screen.
Column {
    id: block
    objectName: "portal_fields"
    signal sign_in(string first, string second, string third)
    spacing: 12
    TextField {
        objectName: "mac_field"
        width: block.width
        label: "MAC address"
        placeholder: "00:1A:79:12:34:56"
        text: MainWindow.editing_playlist_username
        onText_edited: value => MainWindow.editing_playlist_username = value
    }
    Text {
        objectName: "optional_note"
        width: block.width
        text: "Only if your provider gave them to you:"
        textFormat: Text.PlainText
        color: Theme.text_muted
        font.pointSize: TextSize.points(12 * Theme.scale)
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    FieldPair {
        id: device_pair
        objectName: "device_pair"
        width: block.width
        height: implicitHeight
        first.objectName: "serial_field"
        first.label: "Serial number (optional)"
        first.text: MainWindow.editing_playlist_serial
        second.objectName: "device_id_field"
        second.label: "Device ID (optional)"
        second.text: MainWindow.editing_playlist_device_id
        Connections {
            target: device_pair.first
            function onText_edited(value) { MainWindow.editing_playlist_serial = value }
        }
        Connections {
            target: device_pair.second
            function onText_edited(value) { MainWindow.editing_playlist_device_id = value }
        }
    }
    PlaylistEditor.EditorPill {
        objectName: "sign_in"
        height: 44
        caption: "Sign in"
        onClicked: block.sign_in(MainWindow.editing_playlist_username,
                                 MainWindow.editing_playlist_serial,
                                 MainWindow.editing_playlist_device_id)
    }
}
