import QtQuick
import Korvante

// The grey hint in an empty text field, where typed text begins.
Text {
    property string hint

    x: 14
    width: implicitWidth
    height: implicitHeight
    y: (46 - height) / 2
    text: hint
    font.pointSize: TextSize.points(14 * Theme.scale)
    color: Theme.text_faint
    verticalAlignment: Text.AlignVCenter
    wrapMode: Text.NoWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
