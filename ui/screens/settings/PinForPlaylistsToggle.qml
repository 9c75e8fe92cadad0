import QtQuick
import Korvante

// Whether changing playlists asks for the parental PIN.
SettingsToggleRow {
    label: "Ask for the PIN to change playlists"
    is_on: MainWindow.protect_playlists_setting
    onToggled: MainWindow.invoke_toggle_pin_protection("playlists")
}
