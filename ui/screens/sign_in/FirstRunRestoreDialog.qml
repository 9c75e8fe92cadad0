import QtQuick
import Korvante

// The first-run restore card: which file, its passphrase, and Restore or Cancel. The passphrase lives in
// the window (`backup_passphrase`), so a cancelled card leaves it for the next one.
Rectangle {
    id: card
    readonly property real row_width: Math.max(0, width - 44)

    implicitHeight: 22 + title.height + 12 + passphrase.implicitHeight + 12 + 44 + 22
    implicitWidth: Math.max(title_min.implicitWidth, passphrase.implicitWidth, restore.width + 10 + cancel.width) + 44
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
    TextField {
        id: passphrase
        objectName: "passphrase_field"
        x: 22
        y: title.y + title.height + 12
        width: card.row_width
        height: implicitHeight
        label: "Passphrase (if the backup has one)"
        secret: true
        text: MainWindow.backup_passphrase
        onText_edited: value => MainWindow.backup_passphrase = value
    }
    PillButton {
        id: restore
        objectName: "restore_confirm"
        x: 22
        y: passphrase.y + passphrase.height + 12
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
