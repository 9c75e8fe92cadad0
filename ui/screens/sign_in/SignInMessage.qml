import QtQuick
import Korvante

// The restore's outcome at the foot of the sign-in column, red after a failure.
Text {
    text: MainWindow.backup_status_text
    color: MainWindow.backup_status_is_error ? Theme.danger : "#A9AED6"
    font.pointSize: TextSize.points(14 * Theme.scale)
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
    height: implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
