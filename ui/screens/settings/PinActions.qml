import QtQuick
import Korvante

// What can be done with a parental PIN that exists: change it, remove it, or lock again at once.
Row {
    height: 44
    spacing: 10

    DialogButton {
        activeFocusOnTab: true
        objectName: "change_pin_button"
        text: "Change the PIN"
        onClicked: MainWindow.invoke_change_parental_pin()
    }
    DialogButton {
        activeFocusOnTab: true
        objectName: "remove_pin_button"
        text: "Remove the PIN"
        onClicked: MainWindow.invoke_remove_parental_pin()
    }
    PillButton {
        activeFocusOnTab: true
        objectName: "lock_now_button"
        height: 44
        width: implicitWidth
        text: "Lock now"
        caption: text
        caption_size: 14
        icon_path: "M6 11h12v10H6zM8 11V8a4 4 0 0 1 8 0v3"
        onClicked: MainWindow.invoke_lock_now()
    }
}
