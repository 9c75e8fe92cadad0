import QtQuick
import Korvante

// Section 6 of the settings page, "Playback": skip steps, autoplay, resume, the bar's time-out, picture
// size, languages, subtitles, decoding, buffer and the other player. Every row shows a window property and
// raises a window callback; nothing changes here until the application writes the property back.
Item {
    id: section
    objectName: "playback_settings"
    implicitHeight: column.implicitHeight
    implicitWidth: column.implicitWidth

    Column {
        id: column
        width: section.width
        spacing: 16

        ChoiceRow {
            objectName: "seek_back_choices"
            width: column.width
            title: "Skip back"
            options: ["5 s", "10 s", "15 s", "30 s", "1 min"]
            selected: MainWindow.seek_back_index
            onChosen: index => MainWindow.invoke_choose_playback_setting(SettingKeys.seek_back, index)
        }
        ChoiceRow {
            objectName: "seek_forward_choices"
            width: column.width
            title: "Skip forward"
            options: ["10 s", "15 s", "30 s", "1 min", "2 min", "5 min"]
            selected: MainWindow.seek_forward_index
            onChosen: index => MainWindow.invoke_choose_playback_setting(SettingKeys.seek_forward, index)
        }
        SettingsNote {
            objectName: "skip_note"
            width: column.width
            text: "Left and Right skip in films, series and the archive, and rewind live TV inside what is buffered."
        }
        SettingsToggleRow {
            objectName: "autoplay_row"
            width: column.width
            label: "Play the next episode automatically"
            is_on: MainWindow.autoplay_next_setting
            onToggled: MainWindow.invoke_toggle_playback_setting(SettingKeys.autoplay_next)
        }
        SettingsToggleRow {
            objectName: "resume_row"
            width: column.width
            label: "Play the last channel at start"
            is_on: MainWindow.resume_last_setting
            onToggled: MainWindow.invoke_toggle_playback_setting(SettingKeys.resume_last)
        }
        ChoiceRow {
            objectName: "info_timeout_choices"
            width: column.width
            title: "Hide the full-screen bar after"
            options: ["3 s", "5 s", "10 s", "Never"]
            selected: MainWindow.info_timeout_index
            onChosen: index => MainWindow.invoke_choose_playback_setting(SettingKeys.info_timeout, index)
        }
        ChoiceRow {
            objectName: "picture_choices"
            width: column.width
            title: "Picture size"
            options: ["Fit", "Fill", "Stretch", "16:9", "4:3"]
            selected: MainWindow.picture_index
            onChosen: index => MainWindow.invoke_choose_playback_setting(SettingKeys.picture, index)
        }
        LanguagesRow {
            objectName: "languages_row"
            width: column.width
        }
        SettingsToggleRow {
            objectName: "subs_row"
            width: column.width
            label: "Subtitles on by default"
            description: "In the languages above when the channel or film has them."
            is_on: MainWindow.subs_on_setting
            onToggled: MainWindow.invoke_toggle_playback_setting(SettingKeys.subs_on)
        }
        SettingsToggleRow {
            objectName: "hwdec_row"
            width: column.width
            label: "Hardware decoding"
            description: "Turn it off if the picture stutters or shows blocks."
            is_on: MainWindow.hwdec_setting
            onToggled: MainWindow.invoke_toggle_playback_setting(SettingKeys.hwdec)
        }
        ChoiceRow {
            objectName: "buffer_choices"
            width: column.width
            title: "Buffer"
            options: ["Small", "Normal", "Large"]
            selected: MainWindow.buffer_index
            onChosen: index => MainWindow.invoke_choose_playback_setting(SettingKeys.buffer, index)
        }
        ChoiceRow {
            objectName: "external_player_choices"
            width: column.width
            title: "Open in another player"
            options: ["Off", "VLC", "IINA"]
            // IINA plays on the other desktop system only; a stored choice of it (a backup from there) stays.
            unavailable: [2]
            selected: MainWindow.external_player_index
            onChosen: index => MainWindow.invoke_choose_playback_setting(SettingKeys.external_player, index)
        }
        SettingsNote {
            objectName: "external_player_unavailable"
            visible: MainWindow.external_player_index === 2
            width: column.width
            text: "IINA is not available on this system: choose VLC or Off."
        }
        SettingsNote {
            objectName: "external_player_note"
            width: column.width
            text: "Right-click a channel and choose Open in another player to watch it there."
        }
        SettingsNote {
            objectName: "buffer_note"
            width: column.width
            text: "A larger buffer waits a moment longer before playing and stutters less on a slow connection. It also lets you rewind live TV further."
        }
    }
}
