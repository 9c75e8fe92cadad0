import QtQuick
import Korvante

// One playlist of the Playlists section: its card, and 10 px under it the editor while this playlist is
// the one being edited. The card's three buttons become window callbacks with the row's position in the
// whole list (`source_row`: the section makes only the rows near its view).
Item {
    id: settings_row
    required property int source_row
    required property var row
    readonly property int playlist_index: source_row
    readonly property bool editing: MainWindow.editing_playlist_index === playlist_index

    objectName: "playlist_settings_row_" + playlist_index
    implicitHeight: editor.item ? 86 + editor.height : 76
    height: implicitHeight

    PlaylistRow {
        objectName: "playlist_card"
        x: 0
        y: 0
        width: settings_row.width
        row: settings_row.row
        updating: MainWindow.update_running
        onOptions_clicked: {
            if (MainWindow.editing_playlist_index === settings_row.playlist_index)
                MainWindow.invoke_close_playlist_editor();
            else
                MainWindow.invoke_edit_playlist(settings_row.playlist_index);
        }
        onRefresh_clicked: MainWindow.invoke_refresh_playlist_clicked(settings_row.playlist_index)
        onRemove_confirmed: {
            MainWindow.editing_playlist_index = -1;
            MainWindow.invoke_delete_playlist(settings_row.playlist_index);
        }
    }

    Loader {
        id: editor
        objectName: "playlist_editor_place"
        active: settings_row.editing
        visible: active
        x: 0
        y: 86
        width: settings_row.width
        height: item ? item.implicitHeight : 0
        sourceComponent: Component { PlaylistEditor {} }
    }
}
