import QtQuick
import Korvante

// One 36-px entry of a narrow side list: a marker dot that grows in when selected, the name, a muted
// count on the right, and an optional two-entry group menu.
Item {
    id: entry_item
    property listEntryData entry
    property bool menu_enabled: false
    // The list that holds the keys marks this entry (its arrows move the mark).
    property bool key_marked: false
    readonly property bool hovered: hover.hovered
    readonly property real mark_scale: entry.selected ? 1.0 : 0.2
    signal clicked
    signal menu_action(string action)

    height: 36
    implicitWidth: label.implicitWidth + count.implicitWidth + 36
    Accessible.ignored: true

    FocusMark {
        objectName: "focus_mark"
        visible: entry_item.key_marked
    }

    ContextMenuArea {
        id: menu_area
        objectName: "menu_area"
        anchors.fill: parent
        entries: function () {
            if (!entry_item.menu_enabled)
                return [];
            return [{ title: "Hide this group", action: "hide" },
                    { title: "Lock or unlock this group", action: "lock" }];
        }
        onChosen: action => entry_item.menu_action(action)

        Item {
            objectName: "touch_area"
            anchors.fill: parent
            TapHandler {
                onTapped: entry_item.clicked()
            }
            HoverHandler {
                id: hover
                cursorShape: Qt.PointingHandCursor
            }
        }
    }

    Item {
        objectName: "marker"
        x: 0
        y: 15
        width: 6
        height: 6
        opacity: entry_item.entry.selected ? 1 : 0
        Behavior on opacity {
            enabled: Theme.animations
            NumberAnimation {
                duration: 300
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Motion.lift_curve
            }
        }
        Item {
            id: marker_scale
            objectName: "marker_scale"
            property real mark_scale: entry_item.mark_scale
            Behavior on mark_scale {
                enabled: Theme.animations
                NumberAnimation {
                    duration: 300
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: Motion.lift_curve
                }
            }
            width: 6
            height: 6
            transform: Scale {
                origin.x: 3
                origin.y: 3
                xScale: marker_scale.mark_scale
                yScale: marker_scale.mark_scale
            }
            Rectangle {
                width: 6
                height: 6
                radius: 3
                color: Theme.accent
            }
        }
    }
    Text {
        id: label
        objectName: "label"
        x: 16
        width: Math.max(0, entry_item.width - 36 - count.width)
        height: 36
        text: entry_item.entry.label
        textFormat: Text.PlainText
        font.pointSize: TextSize.points(15 * Theme.scale)
        font.weight: entry_item.entry.selected ? 700 : 500
        color: entry_item.entry.selected || entry_item.hovered ? Theme.text : Theme.text_muted
        Behavior on color {
            enabled: Theme.animations
            ColorAnimation {
                duration: 200
                easing.type: Easing.Linear
            }
        }
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: count
        objectName: "count"
        x: label.x + label.width + 10
        width: implicitWidth
        height: 36
        text: entry_item.entry.count
        textFormat: Text.PlainText
        font.pointSize: TextSize.points(12 * Theme.scale)
        font.weight: 500
        color: Theme.text_faint
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
