import QtQuick
import Korvante

// The inline editor of the playlist in `editing_playlist_index`: name, on/off, the account check (with the
// fields that take a secret this computer does not hold: an account's user name and password, a portal's
// MAC address, an M3U link), the guide link, the archive time shift, its place in the list. It keeps nothing of its own: the fields are
// the window's editing properties, and each control raises one window callback.
Rectangle {
    id: editor
    objectName: "playlist_editor"
    readonly property real inner_width: Math.max(0, width - 44)

    implicitHeight: column.height + 44
    color: Theme.panel
    border.width: 1
    border.color: Theme.panel_border
    radius: 18
    Accessible.ignored: true

    // The editor's translucent pills: the settings shape, as wide as their caption.
    component EditorPill: PillButton {
        activeFocusOnTab: true
        settings_shape: true
        text: caption
    }
    // A labelled field with its pill ("Save" unless told) at the bottom of the row.
    component FieldRow: Item {
        id: field_row
        property string label
        property string placeholder
        property string value
        property string action: "Save"
        property string field_name: "field"
        property string action_name: "save"
        property bool secret: false
        property bool mask_link: false
        signal edited(string value)
        signal saved
        height: Math.max(row_field.implicitHeight, 44)
        Accessible.ignored: true
        TextField {
            id: row_field
            objectName: field_row.field_name
            x: 0
            y: 0
            width: Math.max(0, field_row.width - 10 - row_save.width)
            height: field_row.height
            label: field_row.label
            placeholder: field_row.placeholder
            secret: field_row.secret
            mask_link: field_row.mask_link
            text: field_row.value
            onText_edited: value => field_row.edited(value)
        }
        EditorPill {
            id: row_save
            objectName: field_row.action_name
            x: row_field.width + 10
            y: Math.max(field_row.height - 44, 0)
            height: 44
            caption: field_row.action
            onClicked: field_row.saved()
        }
    }
    // "Sign in" hands on the typed fields in their order on screen.
    function sign_in(first, second, third) {
        MainWindow.invoke_sign_in_playlist(first, second, third)
    }
    // The sign-in-again block of a kind, as its row of the providers table names it; a kind spelled any other
    // way takes the first kind's.
    function sign_in_again_block(kind) {
        const rows = MainWindow.playlist_kinds.rows;
        for (let i = 0; i < rows.length; ++i)
            if (rows[i].kind === kind)
                return rows[i].sign_in_again + ".qml";
        return rows.length > 0 ? rows[0].sign_in_again + ".qml" : "";
    }

    Column {
        id: column
        objectName: "editor_column"
        x: 22
        y: 22
        width: editor.inner_width
        spacing: 16

        FieldRow {
            id: name_row
            objectName: "name_row"
            width: editor.inner_width
            label: "Name"
            value: MainWindow.editing_playlist_name
            onEdited: value => MainWindow.editing_playlist_name = value
            onSaved: MainWindow.invoke_rename_playlist(MainWindow.editing_playlist_name)
        }

        SettingsToggleRow {
            objectName: "enabled_row"
            width: editor.inner_width
            label: "Use this playlist"
            description: "When it is off, its channels, films and series are hidden everywhere."
            is_on: MainWindow.editing_playlist_enabled
            onToggled: MainWindow.invoke_toggle_playlist_enabled()
        }

        Column {
            objectName: "account_block"
            width: editor.inner_width
            spacing: 8
            Text {
                objectName: "account_label"
                width: editor.inner_width
                text: "Account"
                textFormat: Text.PlainText
                wrapMode: Text.NoWrap
                font.pointSize: TextSize.points(13 * Theme.scale)
                font.weight: 600
                color: Theme.text_secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item {
                id: account_line
                objectName: "account_line"
                width: editor.inner_width
                height: Math.max(Math.ceil(account_text.implicitHeight), 36)
                Accessible.ignored: true
                Text {
                    id: account_text
                    objectName: "account_text"
                    width: check_again.item ? Math.max(0, account_line.width - 10 - check_again.item.width)
                                            : account_line.width
                    height: account_line.height
                    text: MainWindow.playlist_account_text
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font.pointSize: TextSize.points(14 * Theme.scale)
                    color: Theme.text
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                // Offered only where there is an account to check.
                Loader {
                    id: check_again
                    objectName: "check_again_place"
                    active: MainWindow.playlist_account_checkable
                    visible: active
                    x: account_text.width + 10
                    y: Math.max(account_line.height - 36, 0) / 2
                    sourceComponent: EditorPill {
                        objectName: "check_again"
                        height: 36
                        caption: "Check again"
                        onClicked: MainWindow.invoke_check_playlist_account()
                    }
                }
            }
            // Only for a playlist whose secret this computer does not hold: it is typed again here, in the
            // fields sign-in asks for its kind, so the playlist keeps what a restore brought back.
            Loader {
                id: password_block
                objectName: "password_block"
                active: MainWindow.editing_playlist_needs_password
                visible: active
                width: editor.inner_width
                source: editor.sign_in_again_block(MainWindow.editing_playlist_kind)
                Connections {
                    target: password_block.item
                    function onSign_in(first, second, third) {
                        editor.sign_in(first, second, third);
                    }
                }
            }
        }

        FieldRow {
            objectName: "guide_row"
            width: editor.inner_width
            label: "TV guide link (XMLTV)"
            placeholder: MainWindow.editing_playlist_is_xtream ? "Empty: the provider's own guide"
                                                                : "Empty: the playlist's or the provider's guide"
            value: MainWindow.editing_playlist_guide_link
            onEdited: value => MainWindow.editing_playlist_guide_link = value
            onSaved: MainWindow.invoke_save_playlist_guide_link(MainWindow.editing_playlist_guide_link)
        }

        Item {
            id: shift_row
            objectName: "time_shift_row"
            width: editor.inner_width
            height: Math.max(shift_texts.height, 36, Math.ceil(offset_text.implicitHeight))
            Accessible.ignored: true
            Column {
                id: shift_texts
                objectName: "time_shift_texts"
                width: Math.max(0, shift_row.width - 30 - minus_hour.width - 90 - plus_hour.width)
                y: (shift_row.height - height) / 2
                spacing: 2
                Text {
                    objectName: "time_shift_title"
                    width: shift_texts.width
                    text: "Archive time shift"
                    textFormat: Text.PlainText
                    wrapMode: Text.NoWrap
                    font.pointSize: TextSize.points(15 * Theme.scale)
                    font.weight: 600
                    color: Theme.text
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "time_shift_hint"
                    width: shift_texts.width
                    text: "When catch-up starts a programme too early or too late."
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    font.pointSize: TextSize.points(12 * Theme.scale)
                    color: Theme.text_muted
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            EditorPill {
                id: minus_hour
                objectName: "minus_hour"
                x: shift_texts.width + 10
                y: Math.max(shift_row.height - 36, 0) / 2
                height: 36
                caption: "− 1 h"
                onClicked: MainWindow.invoke_set_playlist_time_offset(-60)
            }
            Text {
                id: offset_text
                objectName: "time_offset"
                x: minus_hour.x + minus_hour.width + 10
                width: 90
                height: shift_row.height
                text: MainWindow.editing_playlist_time_offset
                textFormat: Text.PlainText
                font.pointSize: TextSize.points(14 * Theme.scale)
                font.weight: 700
                color: Theme.text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            EditorPill {
                id: plus_hour
                objectName: "plus_hour"
                x: offset_text.x + 90 + 10
                y: Math.max(shift_row.height - 36, 0) / 2
                height: 36
                caption: "+ 1 h"
                onClicked: MainWindow.invoke_set_playlist_time_offset(60)
            }
        }

        Item {
            objectName: "button_row"
            width: editor.inner_width
            height: 38
            Accessible.ignored: true
            EditorPill {
                id: move_up
                objectName: "move_up"
                height: 38
                caption: "Move up"
                icon_path: "M12 19V5M6 11l6-6 6 6"
                onClicked: MainWindow.invoke_move_playlist(-1)
            }
            EditorPill {
                id: move_down
                objectName: "move_down"
                x: move_up.width + 10
                height: 38
                caption: "Move down"
                icon_path: "M12 5v14M6 13l6 6 6-6"
                onClicked: MainWindow.invoke_move_playlist(1)
            }
            EditorPill {
                objectName: "close"
                x: move_up.width + move_down.width + 30
                height: 38
                caption: "Close"
                onClicked: MainWindow.invoke_close_playlist_editor()
            }
        }
    }
}
