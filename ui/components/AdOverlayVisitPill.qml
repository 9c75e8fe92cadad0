import QtQuick
import Korvante

// The ad's call-to-action pill ("Visit" unless told): the light colour, brighter under the pointer;
// pressing changes nothing. A long call to action is cut.
Rectangle {
    id: pill
    property color light_colour: Theme.text
    property color dark_colour: Theme.background
    property real text_scale: 1.0
    property string label: "Visit"
    readonly property bool hovered: hover.hovered
    signal clicked

    height: 44
    radius: 22
    implicitWidth: 18 + 16 + 8 + visit_text.width + 18
    width: implicitWidth
    color: hovered ? Shade.brighter(light_colour, 0.08) : light_colour
    Behavior on color {
        enabled: Theme.animations
        ColorAnimation {
            duration: 180
            easing.type: Easing.Linear
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: label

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
    AdOverlayLinkIcon {
        objectName: "link_icon"
        x: 18
        dark_colour: pill.dark_colour
    }
    Text {
        id: visit_text
        objectName: "visit_text"
        x: 18 + 16 + 8
        width: Math.min(implicitWidth, 320 * pill.text_scale)
        height: 44
        text: pill.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pointSize: TextSize.points(14 * pill.text_scale)
        font.weight: 700
        color: pill.dark_colour
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
