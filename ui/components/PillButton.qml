import QtQuick
import Korvante

// A pill button of the forms, rows and action bars: translucent white by its own pointer state, or the
// accent colour shaded darker while pressed and brighter under the pointer. Pressed is tested before
// hover. It may draw its own content row: an optional 17-px icon, 8 px, an optional caption, with 16 / 20
// padding when both show, 15 / 15 around an icon alone and 20 / 20 around a caption alone; the row is
// centred and gives the pill its implicit width. Users without a caption or icon place their own parts.
// The settings sections use its settings shape: a 14-px caption, 34 to 44 px high, as wide as its content.
Rectangle {
    id: pill
    property bool accent: false
    property string text
    property string icon_path
    property color icon_colour: accent ? Theme.accent_text : Theme.text
    property bool icon_filled: false
    property string caption
    property int caption_weight: 600
    property bool settings_shape: false
    property real caption_size: settings_shape ? 14 : 15
    readonly property bool hovered: hover.hovered
    readonly property bool pressed: tap.pressed
    readonly property real padding_left: icon_path === "" ? 20 : (caption === "" ? 15 : 16)
    readonly property real padding_right: caption === "" ? 15 : 20
    readonly property real content_width: (icon_path !== "" ? 17 : 0)
                                           + (icon_path !== "" && caption !== "" ? 8 : 0)
                                           + (caption_loader.item ? caption_loader.item.implicitWidth : 0)
    readonly property bool has_content: icon_path !== "" || caption !== ""
    signal clicked

    height: 38
    implicitWidth: has_content ? padding_left + content_width + padding_right : 0
    radius: height / 2
    color: {
        if (accent)
            return pressed ? Shade.darker(Theme.accent, 0.12) : (hovered ? Shade.brighter(Theme.accent, 0.08) : Theme.accent);
        return pressed ? "#2BFFFFFF" : (hovered ? Theme.button_hover_fill : Theme.button_fill);
    }
    Behavior on color {
        enabled: Theme.animations
        ColorAnimation {
            duration: 180
            easing.type: Easing.Linear
        }
    }
    // A pill that a screen's keys move to (the profile picker's) shows a ring while it has them, dark on
    // the accent's light fill.
    border.width: activeFocus ? 2 : 0
    border.color: accent ? Theme.accent_text : Theme.text
    // A pill that Tab reaches is pressed by Space or Return as by a click.
    Keys.onPressed: event => {
        if (!pill.activeFocusOnTab)
            return;
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true;
            pill.clicked();
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: text

    Item {
        objectName: "touch_area"
        anchors.fill: parent
        TapHandler {
            id: tap
            // The button keeps its click: a row's own touch area beneath it never sees it.
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: pill.clicked()
        }
        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
    }

    // The content row starts where centring the row in the pill puts it, never before the left padding.
    readonly property real row_x: Math.max(padding_left, (width - content_width - padding_left - padding_right) / 2 + padding_left)

    Loader {
        objectName: "pill_icon"
        active: pill.icon_path !== ""
        visible: active
        x: pill.row_x
        y: (pill.height - 17) / 2
        sourceComponent: StrokeIcon {
            width: 17
            height: 17
            path: pill.icon_path
            tint: pill.icon_colour
            filled: pill.icon_filled
        }
    }
    Loader {
        id: caption_loader
        objectName: "pill_caption"
        active: pill.caption !== ""
        visible: active
        x: pill.row_x + (pill.icon_path !== "" ? 25 : 0)
        y: 0
        sourceComponent: Text {
            text: pill.caption
            textFormat: Text.PlainText
            width: implicitWidth
            height: pill.height
            font.pointSize: TextSize.points(pill.caption_size * Theme.scale)
            font.weight: pill.caption_weight
            color: pill.accent ? Theme.accent_text : Theme.text
            verticalAlignment: Text.AlignVCenter
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
