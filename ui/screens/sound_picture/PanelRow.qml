import QtQuick
import Korvante

// One choice of the sound and picture panel (a sound track, subtitles, a picture size, a sleep time): the
// row of the choice in force is filled with the accent, its text bold, with a check mark at the right.
Rectangle {
    id: row
    property string label
    property bool selected: false
    readonly property bool hovered: hover.hovered
    signal clicked

    height: 44
    radius: 12
    color: selected ? Theme.accent : (hovered ? Theme.button_fill : "#00000000")
    Behavior on color {
        enabled: Theme.animations
        ColorAnimation {
            duration: 160
            easing.type: Easing.Linear
        }
    }
    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected

    Item {
        objectName: "touch_area"
        anchors.fill: parent
        TapHandler {
            onTapped: row.clicked()
        }
        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
    }
    Text {
        objectName: "row_label"
        x: 14
        width: Math.max(0, row.width - (row.selected ? 52 : 26))
        height: 44
        text: row.label
        textFormat: Text.PlainText
        color: row.selected ? Theme.accent_text : Theme.text
        font.pointSize: TextSize.points(14 * Theme.scale)
        font.weight: row.selected ? 700 : 500
        verticalAlignment: Text.AlignVCenter
        maximumLineCount: 1
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: row.label
    }
    Loader {
        objectName: "check_mark"
        active: row.selected
        visible: active
        x: row.width - 28
        y: 14
        sourceComponent: StrokeIcon {
            width: 16
            height: 16
            path: "M5 12l5 5L20 7"
            tint: Theme.accent_text
        }
    }
}
