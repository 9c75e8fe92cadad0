import QtQuick
import Korvante

// The first-run restore card: which file, what will have to be typed again when the file carries no
// passwords, its passphrase, and Restore or Cancel. The passphrase lives in the window
// (`backup_passphrase`), so a cancelled card leaves it for the next one.
Rectangle {
    id: card
    readonly property real row_width: Math.max(0, width - 44)

    readonly property real note_space: note.active ? note.height + 12 : 0
    readonly property real passphrase_space: passphrase.item ? passphrase.height + 12 : 0

    implicitHeight: 22 + title.height + 12 + note_space + passphrase_space + 44 + 22
    implicitWidth: Math.max(title_min.implicitWidth, passphrase.item ? passphrase.item.implicitWidth : 0,
                            restore.width + 10 + cancel.width) + 44
    height: implicitHeight
    radius: 18
    color: Theme.panel
    border.width: 1
    border.color: Theme.panel_border
    Accessible.ignored: true

    Text {
        id: title
        objectName: "restore_title"
        x: 22
        y: 22
        width: card.row_width
        height: implicitHeight
        text: "Restore " + MainWindow.restore_file_path + "?"
        color: Theme.text
        font.pointSize: TextSize.points(16 * Theme.scale)
        font.weight: 700
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    // The title's narrowest line: its longest word.
    Text {
        id: title_min
        visible: false
        text: "Restore"
        font: title.font
        Accessible.ignored: true
    }
    // The settings panel's sentence on what a backup without passwords leaves to type.
    Loader {
        id: note
        objectName: "restore_note"
        active: MainWindow.restore_password_note !== ""
        visible: active
        x: 22
        y: title.y + title.height + 12
        width: card.row_width
        sourceComponent: Text {
            objectName: "restore_note_text"
            width: card.row_width
            text: MainWindow.restore_password_note
            textFormat: Text.PlainText
            color: Theme.text_secondary
            font.pointSize: TextSize.points(14 * Theme.scale)
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    // A backup the note says has no passphrase asks for none.
    Loader {
        id: passphrase
        objectName: "passphrase_place"
        active: !note.active
        visible: active
        x: 22
        y: title.y + title.height + 12 + card.note_space
        width: card.row_width
        height: item ? item.implicitHeight : 0
        sourceComponent: TextField {
            objectName: "passphrase_field"
            width: card.row_width
            height: implicitHeight
            label: "Passphrase (if the backup has one)"
            secret: true
            text: MainWindow.backup_passphrase
            onText_edited: value => MainWindow.backup_passphrase = value
        }
    }
    PillButton {
        id: restore
        objectName: "restore_confirm"
        x: 22
        y: title.y + title.height + 12 + card.note_space + card.passphrase_space
        height: 44
        accent: true
        text: "Restore"
        implicitWidth: restore_label.implicitWidth + 40
        width: implicitWidth
        onClicked: MainWindow.invoke_restore_backup_clicked()
        Text {
            id: restore_label
            x: 20
            height: 44
            text: "Restore"
            color: Theme.accent_text
            font.pointSize: TextSize.points(14 * Theme.scale)
            font.weight: 700
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    PlaylistFormCancelButton {
        id: cancel
        objectName: "restore_cancel"
        x: restore.x + restore.width + 10
        y: restore.y
        onClicked: MainWindow.invoke_clear_restore_choice()
    }
}
