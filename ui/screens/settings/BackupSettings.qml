import QtQuick
import Korvante

// Section 5 of the settings page, "Backup": what a backup holds, the optional passphrase, then the backup
// buttons or, once a file is chosen, the restore confirmation, and the status line. The page gives it the
// section width and shows it at its implicitHeight.
Item {
    id: section
    objectName: "backup_settings"
    implicitHeight: box.height

    Column {
        id: box
        objectName: "backup_box"
        width: section.width
        spacing: 14

        Text {
            objectName: "backup_intro"
            width: box.width
            text: "One file with your playlists, profiles, favourites, My list, Continue watching and locks. The phone and TV apps read the same file, so it also moves everything between devices."
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pointSize: TextSize.points(14 * Theme.scale)
            color: Theme.text_muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        TextField {
            objectName: "backup_passphrase_field"
            width: box.width
            height: implicitHeight
            label: "Passphrase (optional, 8 characters or more)"
            secret: true
            text: MainWindow.backup_passphrase
            onText_edited: value => MainWindow.backup_passphrase = value
        }
        Text {
            objectName: "backup_hint"
            width: box.width
            text: "With a passphrase the file keeps your playlists' passwords too, encrypted; you type the same passphrase to restore them. PINs are never saved."
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pointSize: TextSize.points(12 * Theme.scale)
            color: Theme.text_faint
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            objectName: "backup_buttons"
            active: MainWindow.restore_file_path === ""
            visible: active
            width: box.width
            sourceComponent: BackupButtons {}
        }
        Loader {
            objectName: "restore_panel"
            active: MainWindow.restore_file_path !== ""
            visible: active
            width: box.width
            sourceComponent: RestoreConfirmPanel {}
        }
        Loader {
            objectName: "backup_status"
            active: MainWindow.backup_status_text !== ""
            visible: active
            width: box.width
            sourceComponent: BackupStatusText {}
        }
    }
}
