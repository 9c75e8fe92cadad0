import QtQuick
import Korvante

// Whether opening Settings asks for the parental PIN.
SettingsToggleRow {
    label: "Ask for the PIN to open Settings"
    description: "Kids profiles always need it."
    is_on: MainWindow.protect_settings_setting
    onToggled: MainWindow.invoke_toggle_pin_protection("settings")
}
