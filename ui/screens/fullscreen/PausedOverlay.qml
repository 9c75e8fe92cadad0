import QtQuick
import Korvante

// How far live TV runs behind live, "Paused · " first while it is paused, over the "Back to live" pill.
// The block sits at the bottom of its cell; the text ends over the pill's right edge when the pill is wider.
Item {
    id: overlay
    signal keys_back
    readonly property string status: MainWindow.paused ? "Paused \u00B7 " + MainWindow.paused_text : MainWindow.paused_text
    readonly property real pill_width: label.implicitWidth + 40
    readonly property real column_width: Math.max(status_text.implicitWidth, pill_width)
    readonly property real block_height: status_text.implicitHeight + 6 + 40

    implicitWidth: column_width
    implicitHeight: block_height
    Accessible.ignored: true

    Text {
        id: status_text
        objectName: "paused_status"
        y: overlay.height - overlay.block_height
        width: overlay.column_width
        text: overlay.status
        textFormat: Text.PlainText
        color: Theme.text_secondary
        font.pointSize: TextSize.points(13 * Theme.scale)
        font.weight: 600
        horizontalAlignment: Text.AlignRight
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Rectangle {
        id: pill
        objectName: "back_to_live_pill"
        y: overlay.height - 40
        width: Math.min(overlay.pill_width, overlay.column_width)
        height: 40
        radius: 20
        color: tap.pressed ? Shade.darker(Theme.accent, 0.12) : (hover.hovered ? Shade.brighter(Theme.accent, 0.08) : Theme.accent)
        Behavior on color {
            enabled: Theme.animations
            ColorAnimation {
                duration: 180
                easing.type: Easing.Linear
            }
        }
        Accessible.role: Accessible.Button
        Accessible.name: "Back to live"
        Item {
            objectName: "touch_area"
            anchors.fill: parent
            TapHandler {
                id: tap
                // Back to live takes this overlay away: the keys go back first.
                onTapped: {
                    overlay.keys_back();
                    MainWindow.invoke_resume_playback();
                }
            }
            HoverHandler {
                id: hover
                cursorShape: Qt.PointingHandCursor
            }
        }
        Text {
            id: label
            objectName: "fullscreen_back_to_live"
            x: Math.max(20, (pill.width - implicitWidth) / 2)
            height: 40
            text: "Back to live"
            color: Theme.accent_text
            font.pointSize: TextSize.points(14 * Theme.scale)
            font.weight: 700
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
