import QtQuick
import Korvante

// One option of a choice row: a 38-px pill, accent-filled when it is the current choice.
Rectangle {
    id: chip
    property string label
    property int index: 0
    property bool selected: false
    readonly property bool hovered: hover.hovered
    readonly property bool pressed: tap.pressed
    readonly property real right_padding: label !== "" ? 20 : 15
    readonly property real preferred_width: (label_loader.item ? label_loader.item.implicitWidth : 0) + 20 + right_padding
    signal clicked

    width: preferred_width
    height: 38
    radius: 19
    opacity: enabled ? 1 : 0.45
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
    // One of several: a screen reader hears which is picked.
    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected
    // Tab reaches it; Space or Return does what a click does.
    activeFocusOnTab: enabled
    Keys.onSpacePressed: chip.clicked()
    Keys.onReturnPressed: chip.clicked()
    Keys.onEnterPressed: chip.clicked()
    FocusMark {}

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
        id: label_loader
        objectName: "label"
        active: chip.label !== ""
        visible: active
        x: 20
        sourceComponent: Text {
            text: chip.label
            width: implicitWidth
            height: chip.height
            verticalAlignment: Text.AlignVCenter
            font.pointSize: TextSize.points(14 * Theme.scale)
            font.weight: chip.selected ? 700 : 600
            color: chip.selected ? Theme.accent_text : Theme.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
