import QtQuick
import Korvante

// The outcome of the last save or restore, red while it reports a failure.
Text {
    text: MainWindow.backup_status_text
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    font.pointSize: TextSize.points(14 * Theme.scale)
    color: MainWindow.backup_status_is_error ? Theme.danger : Theme.text_secondary
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
