import QtQuick
import Korvante

// The on/off switch row of the settings sections: a title, an optional description and a 46 × 28 switch.
// It shows `is_on` and only asks for a change: a click anywhere raises `toggled`, and the switch moves
// when the application writes the bound setting.
Rectangle {
    id: row
    property string label
    property string description
    property bool is_on: false
    readonly property bool hovered: hover.hovered
    readonly property real knob_offset: is_on ? 21 : 3
    readonly property real content_height: Math.max(text_column.implicitHeight, 28)
    signal toggled

    implicitHeight: Math.max(66, content_height + 28)
    height: implicitHeight
    radius: 14
    color: hovered ? Theme.button_fill : Theme.row_fill
    Behavior on color {
        enabled: Theme.animations
        ColorAnimation {
            duration: 180
            easing.type: Easing.Linear
        }
    }
    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: is_on
    // Tab reaches it; Space or Return does what a click does.
    activeFocusOnTab: enabled
    Keys.onSpacePressed: row.toggled()
    Keys.onReturnPressed: row.toggled()
    Keys.onEnterPressed: row.toggled()
    FocusMark {}

    Item {
        objectName: "touch_area"
        anchors.fill: parent
        TapHandler {
            onTapped: row.toggled()
        }
        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
    }

    Item {
        objectName: "text_column"
        x: 18
        y: 14
        width: Math.max(0, row.width - 98)
        height: Math.max(0, row.height - 28)
        Column {
            id: text_column
            width: parent.width
            y: (parent.height - height) / 2
            spacing: 3
            Text {
                objectName: "title"
                width: text_column.width
                text: row.label
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pointSize: TextSize.points(15 * Theme.scale)
                font.weight: 600
                color: Theme.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "description"
                visible: row.description !== ""
                width: text_column.width
                text: row.description
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pointSize: TextSize.points(12 * Theme.scale)
                color: Theme.text_muted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
            }
        }
    }

    Rectangle {
        objectName: "track"
        x: row.width - 64
        y: (row.height - 28) / 2
        width: 46
        height: 28
        radius: 14
        color: row.is_on ? Theme.accent : "#26FFFFFF"
        Behavior on color {
            enabled: Theme.animations
            ColorAnimation {
                duration: 200
                easing.type: Easing.Linear
            }
        }
        Accessible.ignored: true

        Rectangle {
            objectName: "knob"
            x: row.knob_offset
            y: 3
            width: 22
            height: 22
            radius: 11
            color: row.is_on ? Theme.accent_text : "#FFFFFF"
            Behavior on color {
                enabled: Theme.animations
                ColorAnimation {
                    duration: 200
                    easing.type: Easing.Linear
                }
            }
            Behavior on x {
                enabled: Theme.animations
                NumberAnimation {
                    duration: 220
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: Motion.lift_curve
                }
            }
        }
    }
}
