import QtQuick
import Korvante

// The Stalker portal block of the add-playlist form: portal and MAC address, the optional serial number
// and device ID under their note, then the form's buttons. Everything goes out as typed.
Item {
    id: block
    property string playlist_name
    property bool compact: true
    property bool busy: false
    property string submit_label: "Add playlist"
    property string busy_label: "Adding…"
    signal submitted(string kind, string name, string value1, string value2, string value3, string value4)
    signal cancelled

    function submit() {
        if (!block.busy)
            block.submitted("stalker", block.playlist_name, portal_field.text, mac_field.text, pair.first.text,
                            pair.second.text);
    }

    implicitHeight: buttons.y + buttons.implicitHeight
    implicitWidth: Math.max(portal_field.implicitWidth, mac_field.implicitWidth, note.implicitWidth,
                            pair.implicitWidth, buttons.implicitWidth)
    Accessible.ignored: true

    TextField {
        id: portal_field
        objectName: "portal_field"
        width: block.width
        height: implicitHeight
        label: "Portal address"
        placeholder: "http://portal.example.net/c/"
    }
    TextField {
        id: mac_field
        objectName: "mac_field"
        y: portal_field.height + 18
        width: block.width
        height: implicitHeight
        label: "MAC address"
        placeholder: "00:1A:79:12:34:56"
    }
    Text {
        id: note
        objectName: "optional_note"
        y: mac_field.y + mac_field.height + 18
        width: block.width
        height: implicitHeight
        text: "Only if your provider gave them to you:"
        color: Theme.text_muted
        font.pointSize: TextSize.points(12 * Theme.scale)
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    FieldPair {
        id: pair
        y: note.y + note.height + 18
        width: block.width
        height: implicitHeight
        first.objectName: "serial_field"
        first.label: "Serial number (optional)"
        second.objectName: "device_id_field"
        second.label: "Device ID (optional)"
    }
    FormActionButtons {
        id: buttons
        y: pair.y + pair.height + 18
        width: block.width
        compact: block.compact
        busy: block.busy
        submit_label: block.submit_label
        busy_label: block.busy_label
        onSubmit_clicked: block.submit()
        onCancel_clicked: block.cancelled()
    }
}
