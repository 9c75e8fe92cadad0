import QtQuick
import Korvante

// Section 0 of the settings page, "Playlists": the first-run restore's sentence, one row per playlist, then the
// empty-list hint, the update status line and the "Add a playlist" button or its panel, 14 px apart. Only what
// exists takes a place.
Item {
    id: section
    objectName: "playlists_settings"
    implicitHeight: box.height
    // Asks the page to scroll `item` into view.
    signal show_item(Item item)

    Column {
        id: box
        objectName: "playlists_box"
        width: section.width
        spacing: 14

        Conditional {
            objectName: "playlists_restore_line"
            active: MainWindow.playlists_restore_text !== ""
            sourceComponent: Component {
                Text {
                    objectName: "restore_text"
                    text: MainWindow.playlists_restore_text
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font.pointSize: TextSize.points(14 * Theme.scale)
                    color: Theme.text_secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        Repeater {
            id: rows
            model: MainWindow.playlist_rows
            delegate: PlaylistSettingsRow {
                width: box.width
            }
        }

        // Each takes its item's height; the width is the section's.
        component Conditional: Loader {
            width: parent ? parent.width : 0
            visible: active
        }

        Conditional {
            objectName: "playlists_empty_hint"
            active: rows.count === 0 && !MainWindow.add_playlist_open
            sourceComponent: Component { PlaylistsEmptyHint {} }
        }
        Conditional {
            objectName: "playlist_status_line"
            // A submission's sentence goes with its kind in the open add panel; a running update shows on any.
            active: MainWindow.update_status_text !== ""
                    && (MainWindow.update_running || !add_panel.item || add_panel.item.sentence_is_this_kinds)
            sourceComponent: Component { PlaylistStatusText {} }
        }
        Conditional {
            objectName: "add_playlist_button"
            active: !MainWindow.add_playlist_open
            sourceComponent: Component { AddPlaylistButton {} }
        }
        Conditional {
            id: add_panel
            objectName: "add_playlist_panel"
            active: MainWindow.add_playlist_open
            sourceComponent: Component { AddPlaylistPanel {} }
            // Opened under a long list or an open editor, the form would begin below the window's edge.
            onLoaded: Qt.callLater(() => {
                box.forceLayout();
                section.show_item(add_panel);
            })
        }
    }
}
