import QtQuick
import Korvante

// The ad's link text under its headline, elided to the width the bar gives it.
Loader {
    id: part
    property string link_text
    property real text_scale: 1.0

    active: link_text !== ""
    visible: active
    sourceComponent: Text {
        width: part.width
        height: part.height > 0 ? part.height : implicitHeight
        text: part.link_text
        font.pointSize: TextSize.points(13 * part.text_scale)
        font.weight: 600
        color: Theme.text_muted
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
