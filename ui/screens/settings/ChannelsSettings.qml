import QtQuick
import Korvante

// Section 7 of the settings page, "Channels": name tidying, numbers and logos, the order, and the hidden
// channels and groups with "Show again".
Item {
    id: section
    objectName: "channels_settings"
    readonly property int hidden_count: MainWindow.hidden_item_rows ? hidden.count : 0
    implicitHeight: column.implicitHeight
    implicitWidth: column.implicitWidth

    Column {
        id: column
        width: section.width
        spacing: 12

        SettingsToggleRow {
            objectName: "tidy_prefixes_row"
            width: column.width
            label: "Leave out country codes"
            description: "“AR| SHASHA SPORT” shows as “SHASHA SPORT”."
            is_on: MainWindow.tidy_prefixes_setting
            onToggled: MainWindow.invoke_toggle_channel_setting(SettingKeys.tidy_prefixes)
        }
        SettingsToggleRow {
            objectName: "tidy_suffixes_row"
            width: column.width
            label: "Leave out quality marks"
            description: "“BBC ONE HD” shows as “BBC ONE”."
            is_on: MainWindow.tidy_suffixes_setting
            onToggled: MainWindow.invoke_toggle_channel_setting(SettingKeys.tidy_suffixes)
        }
        SettingsToggleRow {
            objectName: "show_numbers_row"
            width: column.width
            label: "Show channel numbers"
            is_on: MainWindow.show_numbers_setting
            onToggled: MainWindow.invoke_toggle_channel_setting(SettingKeys.show_numbers)
        }
        SettingsToggleRow {
            objectName: "show_logos_row"
            width: column.width
            label: "Show logos"
            is_on: MainWindow.show_logos_setting
            onToggled: MainWindow.invoke_toggle_channel_setting(SettingKeys.show_logos)
        }
        ChoiceRow {
            objectName: "sort_choices"
            width: column.width
            title: "Sort channels"
            options: ["Playlist order", "Name", "Number"]
            selected: MainWindow.channel_sort_index
            onChosen: index => MainWindow.invoke_choose_channel_sort(index)
        }
        SettingsNote {
            objectName: "favourites_note"
            width: column.width
            text: "Favourites keep your own order: right-click one and choose Move up or Move down."
        }
        SettingsHeading {
            objectName: "hidden_heading"
            width: column.width
            box_height: 40
            text: "Hidden channels and groups"
        }
        Loader {
            objectName: "hidden_empty_hint"
            active: section.hidden_count === 0
            visible: active
            width: column.width
            sourceComponent: Text {
                width: column.width
                text: "Nothing is hidden. Right-click a channel or a group to hide it."
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pointSize: TextSize.points(14 * Theme.scale)
                color: Theme.text_muted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Repeater {
            id: hidden
            model: MainWindow.hidden_item_rows
            delegate: HiddenItemRow {
                required property var row
                required property int index
                width: column.width
                name: row.name
                kind_label: row.label
                onShow_again: MainWindow.invoke_unhide_item(index)
            }
        }
    }
}
