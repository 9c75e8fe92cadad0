import QtQuick
import Korvante

// "Save a backup…" and "Restore from a file…": each asks the application, which opens its file dialog.
Row {
    height: 44
    spacing: 10

    DialogButton {
        activeFocusOnTab: true
        objectName: "backup_save_button"
        primary: true
        text: "Save a backup…"
        onClicked: MainWindow.invoke_save_backup_clicked()
    }
    DialogButton {
        activeFocusOnTab: true
        objectName: "backup_pick_button"
        text: "Restore from a file…"
        onClicked: MainWindow.invoke_pick_backup_file()
    }
}
