import QtQuick
import Korvante

// The profile's own PIN, for a stored profile: give it one, or change and remove the one it has.
Row {
    height: 44
    spacing: 10

    DialogButton {
        activeFocusOnTab: true
        objectName: "own_pin_button"
        text: MainWindow.profile_editor_has_pin ? "Change its PIN" : "Give it a PIN"
        onClicked: MainWindow.invoke_set_profile_pin()
    }
    Loader {
        objectName: "remove_pin_button"
        active: MainWindow.profile_editor_has_pin
        visible: active
        sourceComponent: DialogButton {
            activeFocusOnTab: true
            text: "Remove its PIN"
            onClicked: MainWindow.invoke_remove_profile_pin()
        }
    }
}
