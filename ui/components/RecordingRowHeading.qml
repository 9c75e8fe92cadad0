import QtQuick
import Korvante

// The grey group heading above a recording row's card; present while the record opens a group.
Loader {
    id: part
    property bool show_heading: false
    property string heading

    active: show_heading
    visible: active
    height: 38
    sourceComponent: Text {
        width: part.width
        height: 38
        text: part.heading
        font.pointSize: TextSize.points(13 * Theme.scale)
        font.weight: 600
        color: Theme.text_muted
        verticalAlignment: Text.AlignBottom
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
