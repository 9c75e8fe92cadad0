import QtQuick
import Korvante

// Section 0 of the settings page, "Playlists": the first-run restore's sentence, one row per playlist, then the
// empty-list hint, the update status line and the "Add a playlist" button or its panel, 14 px apart. Only what
// exists takes a place. Every row has its place, but only the rows near the part of the section the page
// shows (and the one being edited) are made: a list of thousands costs what a screenful costs.
Item {
    id: section
    objectName: "playlists_settings"
    implicitHeight: box.height
    // The part of the section the page shows, in the section's own coordinates.
    property real view_top: 0
    property real view_height: 1400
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

        Item {
            id: rows_box
            objectName: "playlist_rows_box"
            readonly property int count: row_window.source_count
            // A card and the column's gap under it.
            readonly property real step: 76 + 14
            readonly property int editing: MainWindow.editing_playlist_index >= 0
                                           && MainWindow.editing_playlist_index < count
                                           ? MainWindow.editing_playlist_index : -1
            // How much taller than a card the edited row is; its row writes it.
            property real editor_extra: 0
            readonly property real extra: editing >= 0 ? editor_extra : 0
            // Rows made beyond each edge of the view, so that the keys' next stop already exists.
            readonly property int margin: 4
            readonly property real view_top: section.view_top - y
            readonly property real view_bottom: view_top + section.view_height

            function row_y(i) {
                return i * step + (editing >= 0 && i > editing ? extra : 0);
            }
            function row_at(y) {
                if (editing >= 0 && y >= row_y(editing + 1))
                    return editing + 1 + Math.floor((y - row_y(editing + 1)) / step);
                return Math.floor(y / step);
            }

            width: box.width
            height: count > 0 ? row_y(count - 1) + 76 + (editing === count - 1 ? extra : 0) : 0
            visible: count > 0

            Repeater {
                id: rows
                model: RowWindow {
                    id: row_window
                    source: MainWindow.playlist_rows
                    first: Math.max(0, rows_box.row_at(rows_box.view_top) - rows_box.margin)
                    last: Math.min(rows_box.count - 1, rows_box.row_at(rows_box.view_bottom) + rows_box.margin)
                    kept: rows_box.editing
                }
                delegate: PlaylistSettingsRow {
                    y: rows_box.row_y(source_row)
                    width: box.width
                    onImplicitHeightChanged: if (editing) rows_box.editor_extra = implicitHeight - 76
                    onEditingChanged: if (editing) rows_box.editor_extra = implicitHeight - 76
                }
            }
        }

        // Each takes its item's height; the width is the section's.
        component Conditional: Loader {
            width: parent ? parent.width : 0
            visible: active
        }

        Conditional {
            objectName: "playlists_empty_hint"
            active: rows_box.count === 0 && !MainWindow.add_playlist_open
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
