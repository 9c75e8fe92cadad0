import QtQuick
import Korvante

// Section 9 of the settings page, "Appearance": the accent and text size (applied at once), the clock,
// the reminder lead, opening at login, and the histories.
Item {
    id: section
    objectName: "appearance_settings"
    implicitHeight: column.implicitHeight
    implicitWidth: column.implicitWidth

    Column {
        id: column
        width: section.width
        spacing: 14

        SettingsHeading {
            objectName: "accent_heading"
            width: column.width
            text: "Accent colour"
        }
        Row {
            objectName: "accent_swatch_row"
            width: column.width
            height: 46
            spacing: 12
            Repeater {
                model: ["#F2F2F0", "#0201D0", "#60A5FA", "#4ADE80", "#FBBF24", "#FB923C", "#F472B6", "#C084FC"]
                delegate: AccentSwatch {
                    required property int index
                    required property string modelData
                    objectName: "swatch_" + index
                    swatch_index: index
                    swatch_colour: modelData
                }
            }
        }
        SettingsNote {
            objectName: "accent_note"
            width: column.width
            wrapMode: Text.NoWrap
            text: "For the channel picked, the main buttons, the side menu and the switches."
        }
        ChoiceRow {
            objectName: "text_size_choices"
            width: column.width
            title: "Text size"
            options: ["Small", "Medium", "Large"]
            selected: MainWindow.text_size_index
            onChosen: index => MainWindow.invoke_choose_general_setting(SettingKeys.text_size, index)
        }
        SettingsToggleRow {
            objectName: "clock_row"
            width: column.width
            label: "Show the clock"
            is_on: MainWindow.show_clock_setting
            onToggled: MainWindow.invoke_toggle_general_setting(SettingKeys.show_clock)
        }
        ChoiceRow {
            objectName: "remind_choices"
            width: column.width
            title: "Remind me before a programme starts"
            options: ["At the start", "1 min", "2 min", "5 min", "10 min", "15 min"]
            selected: MainWindow.remind_before_index
            onChosen: index => MainWindow.invoke_choose_general_setting(SettingKeys.remind_before, index)
        }
        SettingsToggleRow {
            objectName: "login_row"
            width: column.width
            label: "Open KORVANTE when I log in to this computer"
            is_on: MainWindow.open_at_login_setting
            onToggled: MainWindow.invoke_toggle_general_setting(SettingKeys.open_at_login)
        }
        SettingsHeading {
            objectName: "history_heading"
            width: column.width
            box_height: 40
            text: "History"
        }
        SettingsToggleRow {
            objectName: "remember_row"
            width: column.width
            label: "Remember searches"
            description: "For this profile, on the Search page."
            is_on: MainWindow.remember_searches_setting
            onToggled: MainWindow.invoke_toggle_general_setting(SettingKeys.remember_searches)
        }
        Row {
            objectName: "history_button_row"
            width: column.width
            height: 44
            spacing: 10
            PillButton {
                activeFocusOnTab: true
                objectName: "clear_search"
                height: 44
                width: implicitWidth
                text: "Clear search history"
                caption: "Clear search history"
                settings_shape: true
                onClicked: MainWindow.invoke_clear_search_history()
            }
            PillButton {
                activeFocusOnTab: true
                objectName: "clear_watch"
                height: 44
                width: implicitWidth
                text: "Clear watch history"
                caption: "Clear watch history"
                settings_shape: true
                onClicked: MainWindow.invoke_clear_watch_history()
            }
        }
        SettingsNote {
            objectName: "history_note"
            width: column.width
            text: "Clearing the watch history empties Recently watched and Continue watching for this profile."
        }
    }
}
