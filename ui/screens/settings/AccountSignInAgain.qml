import QtQuick
import Korvante

// An account's sign-in again in the playlist editor: its user name and password. "Sign in" hands on the
// typed fields in their order on screen.
Column {
    id: block
    objectName: "password_fields"
    signal sign_in(string first, string second, string third)
    spacing: 12
    TextField {
        objectName: "username_field"
        width: block.width
        label: "Username"
        text: MainWindow.editing_playlist_username
        onText_edited: value => MainWindow.editing_playlist_username = value
    }
    PlaylistEditor.FieldRow {
        objectName: "password_row"
        width: block.width
        label: "Password"
        secret: true
        field_name: "password_field"
        action_name: "sign_in"
        action: "Sign in"
        value: MainWindow.editing_playlist_password
        onEdited: value => MainWindow.editing_playlist_password = value
        onSaved: block.sign_in(MainWindow.editing_playlist_username,
                               MainWindow.editing_playlist_password, "")
    }
}
