import QtQuick
import Korvante

// A faint explanatory line of a settings section: wraps at word boundaries, never elided.
Text {
    property real size: 12
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    font.pointSize: TextSize.points(size * Theme.scale)
    color: Theme.text_faint
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignTop
    height: implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
