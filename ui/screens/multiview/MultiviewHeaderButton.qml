import QtQuick
import Korvante

// A pill of the multiview header: "2 channels", "4 channels" or "Close". A selected layout button takes
// the accent colour.
Rectangle {
    id: button
    property string label
    property bool selected: false
    signal clicked

    implicitWidth: labelText.implicitWidth + 40
    implicitHeight: 36
    radius: 18
    border.width: 0
    color: selected ? (tap.pressed ? Shade.darker(Theme.accent, 0.12) : hover.hovered ? Shade.brighter(Theme.accent, 0.08) : Theme.accent)
                    : (tap.pressed ? "#2BFFFFFF" : hover.hovered ? Theme.button_hover_fill : Theme.button_fill)
    Behavior on color {
        enabled: Theme.animations
        ColorAnimation {
            duration: 180
            easing.type: Easing.Linear
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: button.clicked()

    Text {
        id: labelText
        objectName: "label"
        x: 20
        y: 0
        height: 36
        text: button.label
        verticalAlignment: Text.AlignVCenter
        font.pointSize: TextSize.points(14 * Theme.scale)
        font.weight: button.selected ? 700 : 600
        color: button.selected ? Theme.accent_text : Theme.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    TapHandler {
        id: tap
        onTapped: button.clicked()
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
}
