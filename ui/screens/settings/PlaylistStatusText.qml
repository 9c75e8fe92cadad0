import QtQuick
import Korvante

// The running update's progress, its last message or a refused submission; red when it failed.
Text {
    objectName: "status_text"
    text: MainWindow.update_status_text
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    font.pointSize: TextSize.points(14 * Theme.scale)
    color: MainWindow.update_failed ? Theme.danger : Theme.text_secondary
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignTop
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
