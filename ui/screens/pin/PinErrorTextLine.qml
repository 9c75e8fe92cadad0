import QtQuick
import Korvante

// The PIN dialog's red error line, wrapped inside the card's 340 px.
Text {
    width: 340
    height: implicitHeight
    text: MainWindow.pin_prompt_error
    textFormat: Text.PlainText
    color: Theme.danger
    font.pointSize: TextSize.points(14 * Theme.scale)
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignTop
    wrapMode: Text.WordWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
