import QtQuick
import Korvante

// The grey hint in the empty query field; clicks pass through to the input.
Text {
    text: "Channels, programmes, films and series"
    width: implicitWidth
    height: implicitHeight
    font.pointSize: TextSize.points(18 * Theme.scale)
    font.weight: 500
    color: Theme.text_muted
    verticalAlignment: Text.AlignVCenter
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
