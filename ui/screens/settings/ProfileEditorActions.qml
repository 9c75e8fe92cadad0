import QtQuick
import Korvante

// The editor's last row: the accent "Save" and "Cancel".
Row {
    height: 44
    spacing: 10

    DialogButton {
        activeFocusOnTab: true
        objectName: "editor_save"
        primary: true
        text: "Save"
        onClicked: MainWindow.invoke_save_profile_clicked()
    }
    DialogButton {
        activeFocusOnTab: true
        objectName: "editor_cancel"
        text: "Cancel"
        onClicked: MainWindow.invoke_close_profile_editor()
    }
}
