import QtQuick
import Korvante

// The Xtream Codes block of the add-playlist form: server address, username and the masked password,
// then the form's buttons. The texts live here only and go out untrimmed at submit.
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
            block.submitted("xtream", block.playlist_name, server_field.text, pair.first.text, pair.second.text, "");
    }

    implicitHeight: server_field.implicitHeight + 18 + pair.implicitHeight + 18 + buttons.implicitHeight
    implicitWidth: Math.max(server_field.implicitWidth, pair.implicitWidth, buttons.implicitWidth)
    Accessible.ignored: true

    TextField {
        id: server_field
        objectName: "server_field"
        width: block.width
        height: implicitHeight
        label: "Server address"
        placeholder: "http://tv.example.net:8080"
    }
    FieldPair {
        id: pair
        y: server_field.y + server_field.height + 18
        width: block.width
        height: implicitHeight
        first.objectName: "username_field"
        first.label: "Username"
        second.objectName: "password_field"
        second.label: "Password"
        second.secret: true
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
