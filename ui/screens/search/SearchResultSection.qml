import QtQuick
import Korvante

// The frame of a result section: the heading with "Back" and "More", and one strip of items at a fixed
// advance that never wraps, paged by four fifths of its width or moved by the wheel (Shift turns a
// vertical turn sideways; a plain vertical turn goes on to the page).
Item {
    id: section
    property var rows
    property string heading
    property real advance: 216
    property real strip_height: 170
    property Component item_delegate
    // The section's name in the page's place ("films:2"), and the item the keys mark (-1: none).
    property string place_name
    property int marked_index: -1
    signal item_clicked(int index)

    property real strip_offset: 0
    readonly property int count: repeater.count
    readonly property real content_width: Math.max(0, count * advance - 16)
    readonly property real min_strip_offset: Math.min(0, width - content_width)
    readonly property bool overflow: width < content_width
    readonly property real heading_height: Math.max(40, heading_text.implicitHeight)

    // The glide the content follows.
    property real shown_offset: strip_offset
    Behavior on shown_offset {
        enabled: Theme.animations
        NumberAnimation {
            duration: 350
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.2, 0.8, 0.2, 1.0, 1, 1]
        }
    }

    function clamp_offset(v) { return Math.max(min_strip_offset, Math.min(0, v)); }
    // A click or Return: the page opened again comes back to this item.
    function open(i) {
        MainWindow.search_key_place = place_name + ":" + i;
        item_clicked(i);
    }
    // The strip moves the least that shows the whole item.
    function show_item(i) {
        const left = i * advance;
        const right = left + advance - 16;
        if (left + strip_offset < 0)
            strip_offset = clamp_offset(-left);
        else if (right + strip_offset > width)
            strip_offset = clamp_offset(width - right);
    }
    function page_back() { strip_offset = clamp_offset(strip_offset + 0.8 * width); }
    function page_forward() { strip_offset = clamp_offset(strip_offset - 0.8 * width); }
    // True when the step was taken here; false passes the event on.
    function wheel_step(dx, dy, shift) {
        let d;
        if (shift && Math.abs(dy) >= 0.000001)
            d = dy;
        else if (Math.abs(dx) > Math.abs(dy))
            d = dx;
        else
            return false;
        strip_offset = clamp_offset(strip_offset + d);
        return true;
    }

    // A new search's model starts at the left end; a row rewritten in place keeps the place.
    onRowsChanged: strip_offset = 0

    implicitHeight: heading_height + 14 + strip_height
    height: implicitHeight
    Accessible.ignored: true

    component PageButton: Item {
        id: wrapper
        property bool enabled_look: true
        property string label
        property string chevron
        signal pressed_step
        width: 40
        height: 40
        opacity: enabled_look ? 1.0 : 0.4
        visible: section.overflow
        Rectangle {
            objectName: "button_circle"
            width: 40
            height: 40
            radius: 20
            color: hover.hovered ? "#E6050506" : "#99050506"
            Behavior on color {
                enabled: Theme.animations
                ColorAnimation {
                    duration: 180
                    easing.type: Easing.Linear
                }
            }
            Accessible.role: Accessible.Button
            Accessible.name: wrapper.label
            Item {
                anchors.fill: parent
                TapHandler {
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    onTapped: wrapper.pressed_step()
                }
                HoverHandler {
                    id: hover
                    cursorShape: Qt.PointingHandCursor
                }
            }
            StrokeIcon {
                x: 11
                y: 11
                width: 18
                height: 18
                tint: Theme.text
                path: wrapper.chevron
            }
        }
    }

    Text {
        id: heading_text
        objectName: "section_heading"
        x: 0
        width: Math.max(0, section.width - 96)
        height: section.heading_height
        text: section.heading
        font.pointSize: TextSize.points(20 * Theme.scale)
        font.weight: 700
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    PageButton {
        objectName: "back_button"
        x: section.width - 88
        y: (section.heading_height - 40) / 2
        label: "Back"
        chevron: "M15 6l-6 6 6 6"
        enabled_look: section.strip_offset < 0
        onPressed_step: section.page_back()
    }
    PageButton {
        objectName: "more_button"
        x: section.width - 40
        y: (section.heading_height - 40) / 2
        label: "More"
        chevron: "M9 6l6 6-6 6"
        enabled_look: section.strip_offset > section.min_strip_offset
        onPressed_step: section.page_forward()
    }
    Item {
        objectName: "strip"
        y: section.heading_height + 14
        width: section.width
        height: section.strip_height
        clip: true
        MouseArea {
            objectName: "wheel_area"
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: wheel => {
                const dx = wheel.pixelDelta.x !== 0 || wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.x : wheel.angleDelta.x;
                const dy = wheel.pixelDelta.x !== 0 || wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y : wheel.angleDelta.y;
                wheel.accepted = section.wheel_step(dx, dy, (wheel.modifiers & Qt.ShiftModifier) !== 0);
            }
            Item {
                objectName: "content_row"
                x: section.shown_offset
                width: section.content_width
                height: section.strip_height
                Repeater {
                    id: repeater
                    model: section.rows
                    delegate: section.item_delegate
                }
                // The keys' mark around the item they are on.
                Rectangle {
                    objectName: "key_mark"
                    visible: section.marked_index >= 0 && section.marked_index < section.count
                    x: section.marked_index * section.advance
                    width: section.advance - 16
                    height: section.strip_height
                    radius: 16
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.text
                    Accessible.ignored: true
                }
            }
        }
    }
}
