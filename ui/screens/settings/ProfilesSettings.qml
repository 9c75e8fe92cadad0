import QtQuick
import Korvante

// Section 1 of the settings page, "Profiles": what a profile keeps, the profile cards, the "Ask who's
// watching at start" switch, and under it the add block or the profile editor. The cards and the editor
// go into their two slots; an empty slot takes no room and no spacing.
Item {
    id: section
    objectName: "profiles_settings"
    implicitHeight: box.height

    Column {
        id: box
        objectName: "profiles_box"
        width: section.width
        spacing: 12

        Text {
            objectName: "profiles_intro"
            width: box.width
            text: "Each profile has its own favourites, My list, Continue watching and searches. Playlists, the TV guide, recordings and settings are shared."
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pointSize: TextSize.points(14 * Theme.scale)
            color: Theme.text_muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        // One card per row of `profile_rows`, 72 px high and 12 apart.
        Column {
            id: cards
            objectName: "profile_cards_slot"
            width: box.width
            spacing: 12
            visible: implicitHeight > 0

            Repeater {
                id: card_rows
                model: MainWindow.profile_rows
                delegate: ProfileSettingsRow {
                    objectName: "profile_card"
                    width: cards.width
                }
            }
        }

        SettingsToggleRow {
            objectName: "ask_who_row"
            width: box.width
            label: "Ask who's watching at start"
            description: "With two profiles or more. A profile with its own PIN is always asked for."
            is_on: MainWindow.ask_who_setting
            onToggled: MainWindow.invoke_toggle_ask_who()
        }

        // "Add a profile" while the editor is closed and there are fewer than six profiles, else the editor.
        Column {
            id: editor
            objectName: "profile_editor_slot"
            width: box.width
            spacing: 12
            visible: implicitHeight > 0

            Loader {
                objectName: "add_profile_block"
                active: !MainWindow.profile_editor_open && card_rows.count < 6
                visible: active
                width: editor.width
                sourceComponent: AddProfileButton {}
            }
            Loader {
                objectName: "profile_editor"
                active: MainWindow.profile_editor_open
                visible: active
                width: editor.width
                sourceComponent: ProfileEditor {}
            }
        }
    }
}
