import QtQuick
import Korvante

// The text of a grey pill button, in its layout cell; present only while the text is not empty.
Loader {
    id: part
    property string label
    property real cell_x: 0
    property real cell_width: item ? item.implicitWidth : 0
    property real pill_height: 38

    active: label !== ""
    visible: active
    x: cell_x
    sourceComponent: Text {
        width: part.cell_width
        height: part.pill_height
        text: part.label
        font.pointSize: TextSize.points(14 * Theme.scale)
        font.weight: 600
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
