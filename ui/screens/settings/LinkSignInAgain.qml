import QtQuick
import Korvante

// An M3U link's sign-in again in the playlist editor: the link as the provider gave it.
PlaylistEditor.FieldRow {
    id: block
    objectName: "link_row"
    signal sign_in(string first, string second, string third)
    label: "Playlist link (M3U)"
    placeholder: "http://tv.example.net/get.php?username=…"
    mask_link: true
    field_name: "link_field"
    action_name: "sign_in"
    action: "Sign in"
    value: MainWindow.editing_playlist_link
    onEdited: value => MainWindow.editing_playlist_link = value
    onSaved: block.sign_in(MainWindow.editing_playlist_link, "", "")
}
