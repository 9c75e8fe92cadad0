import QtQuick
import Korvante

// "Moving from another computer?" with the button that picks a backup file to restore; the pair sits
// centred in the column.
Item {
    id: row
    readonly property real group_width: question.implicitWidth + 12 + button.width

    implicitWidth: group_width
    implicitHeight: Math.max(38, question.implicitHeight)
    height: implicitHeight
    Accessible.ignored: true

    Text {
        id: question
        objectName: "restore_question"
        x: Math.max(0, (row.width - row.group_width) / 2)
        y: (row.height - height) / 2
        text: "Moving from another computer?"
        color: "#A9AED6"
        font.pointSize: TextSize.points(14 * Theme.scale)
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    PlaylistRowButton {
        id: button
        objectName: "restore_button"
        x: question.x + question.implicitWidth + 12
        y: (row.height - 38) / 2
        label: "Restore a backup…"
        activeFocusOnTab: true
        label_x: 20
        onClicked: MainWindow.invoke_pick_backup_file()
    }
}
