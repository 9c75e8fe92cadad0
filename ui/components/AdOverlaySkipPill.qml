import QtQuick
import Korvante

// The ad's "Skip" pill: clear with a grey border, lit and white-bordered under the pointer.
Rectangle {
    id: pill
    property real text_scale: 1.0
    readonly property bool hovered: hover.hovered
    signal clicked

    height: 44
    radius: 22
    implicitWidth: 18 + skip_text.implicitWidth + 8 + 16 + 12
    width: implicitWidth
    color: hovered ? Theme.button_hover_fill : "transparent"
    border.width: 1
    border.color: hovered ? Theme.text : Theme.text_secondary
    Behavior on color {
        enabled: Theme.animations
        ColorAnimation {
            duration: 180
            easing.type: Easing.Linear
        }
    }
    Behavior on border.color {
        enabled: Theme.animations
        ColorAnimation {
            duration: 180
            easing.type: Easing.Linear
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: "Skip"

    Item {
        objectName: "touch_area"
        anchors.fill: parent
        TapHandler {
            onTapped: pill.clicked()
        }
        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
    }
    Text {
        id: skip_text
        objectName: "skip_text"
        x: 18
        height: 44
        text: "Skip"
        font.pointSize: TextSize.points(14 * pill.text_scale)
        font.weight: 700
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    AdOverlaySkipMark {
        objectName: "skip_mark"
        x: 18 + skip_text.implicitWidth + 8
    }
}
