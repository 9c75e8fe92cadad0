import QtQuick
import Korvante

// The playlist update's step or error text under the sign-in form, red while the update failed.
Text {
    text: MainWindow.update_status_text
    color: MainWindow.update_failed ? Theme.danger : Theme.text_secondary
    font.pointSize: TextSize.points(14 * Theme.scale)
    wrapMode: Text.WordWrap
    height: implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
