import QtQuick
import Korvante

// The card that asks before a restore: the chosen file named whole, what a restore replaces, and
// "Restore" / "Cancel". It goes when the application empties `restore_file_path`.
Rectangle {
    id: panel

    implicitHeight: cells.implicitHeight + 40
    height: implicitHeight
    radius: 16
    color: Theme.panel
    border.width: 1
    border.color: Theme.panel_border
    Accessible.ignored: true

    Column {
        id: cells
        x: 20
        y: 20
        width: Math.max(0, panel.width - 40)
        spacing: 12

        Text {
            objectName: "restore_title"
            width: cells.width
            text: "Restore " + MainWindow.restore_file_path + "?"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pointSize: TextSize.points(16 * Theme.scale)
            font.weight: 700
            color: Theme.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "restore_warning"
            width: cells.width
            text: MainWindow.restore_warning_text
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pointSize: TextSize.points(13 * Theme.scale)
            color: Theme.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Row {
            height: 44
            spacing: 10
            DialogButton {
                activeFocusOnTab: true
                objectName: "restore_button"
                primary: true
                text: "Restore"
                onClicked: MainWindow.invoke_restore_backup_clicked()
            }
            DialogButton {
                activeFocusOnTab: true
                objectName: "restore_cancel"
                text: "Cancel"
                onClicked: MainWindow.invoke_clear_restore_choice()
            }
        }
    }
}
