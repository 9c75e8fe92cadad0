import QtQuick
import Korvante

// One speed of the panel's SPEED row: a 36-px pill, accent-filled while it is the speed that plays.
Rectangle {
    id: chip
    property string text
    property bool selected: false
    readonly property bool hovered: hover.hovered
    readonly property bool pressed: tap.pressed
    signal clicked

    width: label.active && label.item ? 40 + Math.ceil(label.item.implicitWidth) : 35
    height: 36
    radius: 18
    color: {
        if (!selected)
            return pressed ? "#2BFFFFFF" : (hovered ? Theme.button_hover_fill : Theme.button_fill);
        if (pressed)
            return Shade.darker(Theme.accent, 0.12);
        return hovered ? Shade.brighter(Theme.accent, 0.08) : Theme.accent;
    }
    Behavior on color {
        enabled: Theme.animations
        ColorAnimation {
            duration: 180
            easing.type: Easing.Linear
        }
    }
    Accessible.role: Accessible.RadioButton
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected

    Item {
        objectName: "touch_area"
        anchors.fill: parent
        TapHandler {
            id: tap
            onTapped: chip.clicked()
        }
        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
    }
    Loader {
        id: label
        objectName: "speed_chip_label"
        active: chip.text !== ""
        visible: active
        x: 20
        sourceComponent: Text {
            text: chip.text
            width: implicitWidth
            height: 36
            verticalAlignment: Text.AlignVCenter
            font.pointSize: TextSize.points(14 * Theme.scale)
            font.weight: chip.selected ? 700 : 600
            color: chip.selected ? Theme.accent_text : Theme.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
