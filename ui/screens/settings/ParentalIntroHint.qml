import QtQuick
import Korvante

// What the parental PIN is for, shown until one is made.
Text {
    text: "A PIN keeps channels, groups and settings from the children. You get a recovery code too, in case the PIN is forgotten."
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    font.pointSize: TextSize.points(14 * Theme.scale)
    color: Theme.text_muted
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
