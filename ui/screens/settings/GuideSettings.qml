import QtQuick
import Korvante

// Section 8 of the settings page, "TV guide": updating at start and on a schedule, dimming past
// programmes, "Update all now" and "Clear guide data", and where each playlist's guide link is set.
Item {
    id: section
    objectName: "guide_settings"
    implicitHeight: column.implicitHeight
    implicitWidth: column.implicitWidth

    Column {
        id: column
        width: section.width
        spacing: 12

        SettingsToggleRow {
            objectName: "update_on_start_row"
            width: column.width
            label: "Update playlists and guides when the app starts"
            is_on: MainWindow.update_on_start_setting
            onToggled: MainWindow.invoke_toggle_update_setting(SettingKeys.update_on_start)
        }
        ChoiceRow {
            objectName: "update_every_choices"
            width: column.width
            title: "Update every"
            options: ["Never", "6 hours", "12 hours", "24 hours"]
            selected: MainWindow.update_every_index
            onChosen: index => MainWindow.invoke_choose_update_every(index)
        }
        SettingsToggleRow {
            objectName: "dim_past_row"
            width: column.width
            label: "Dim programmes that are over"
            description: "In the TV guide grid."
            is_on: MainWindow.dim_past_setting
            onToggled: MainWindow.invoke_toggle_update_setting(SettingKeys.dim_past)
        }
        Row {
            objectName: "guide_buttons_row"
            width: column.width
            height: 44
            spacing: 10
            PillButton {
                activeFocusOnTab: true
                objectName: "update_all_now"
                accent: true
                height: 44
                width: implicitWidth
                text: "Update all now"
                caption: "Update all now"
                settings_shape: true
                caption_weight: 700
                icon_path: "M20 12a8 8 0 0 1-14.3 4.9M4 12a8 8 0 0 1 14.3-4.9M18 3v4h-4M6 21v-4h4"
                onClicked: MainWindow.invoke_update_now()
            }
            PillButton {
                activeFocusOnTab: true
                objectName: "clear_guide_data"
                height: 44
                width: implicitWidth
                text: "Clear guide data"
                caption: "Clear guide data"
                settings_shape: true
                onClicked: MainWindow.invoke_clear_guide_data()
            }
        }
        SettingsNote {
            objectName: "guide_link_hint"
            width: column.width
            size: 13
            text: "Each playlist's guide link is in Settings › Playlists › Options. An M3U link made by an Xtream panel (get.php) gets the panel's own guide automatically. A channel the guide misses can be matched by hand: right-click it and choose Match to a guide channel."
        }
    }
}
