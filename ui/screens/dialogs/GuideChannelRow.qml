import QtQuick
import Korvante

// One guide channel id in the matching list: a click chooses it.
Rectangle {
    id: row
    property int row_index: -1
    property string row_text
    signal chosen(int index)

    height: 44
    radius: 12
    color: hover.hovered ? Theme.button_fill : "transparent"
    Behavior on color {
        enabled: Theme.animations
        ColorAnimation {
            duration: 160
            easing.type: Easing.Linear
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: row_text

    Text {
        objectName: "guide_row_text"
        x: 14
        width: Math.max(0, row.width - 26)
        height: 44
        text: row.row_text
        textFormat: Text.PlainText
        color: Theme.text
        font.pointSize: TextSize.points(14 * Theme.scale)
        font.weight: 500
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item {
        objectName: "guide_row_touch"
        anchors.fill: parent
        TapHandler {
            onTapped: row.chosen(row.row_index)
        }
        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
    }
}
