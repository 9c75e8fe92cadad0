import QtQuick
import Korvante

// Along the bottom of the picture while playback runs behind live: how far behind, in a dark pill at the
// left, and "Back to live" at the right end. Inset 14 from the frame's edges.
Item {
    id: bar
    // The frame's width; the bar is 28 narrower.
    property real frame_width
    property real frame_height
    signal keys_back

    x: 14
    y: frame_height - 54
    width: frame_width - 28
    height: 40
    Accessible.ignored: true

    Rectangle {
        objectName: "time_shift_pill"
        width: shift_text.implicitWidth + 24
        height: 40
        radius: 20
        color: "#B3050506"
        Accessible.ignored: true
        Text {
            id: shift_text
            objectName: "time_shift_text"
            x: (parent.width - implicitWidth) / 2
            y: (40 - implicitHeight) / 2
            text: MainWindow.paused_text
            textFormat: Text.PlainText
            color: Theme.text
            font.pointSize: TextSize.points(12 * Theme.scale)
            font.weight: 600
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    PillButton {
        objectName: "back_to_live_button"
        x: bar.width - width
        width: implicitWidth
        height: 40
        accent: true
        text: "Back to live"
        caption: "Back to live"
        caption_weight: 700
        caption_size: 14
        // Back to live takes this bar away: the keys go back first.
        onClicked: {
            bar.keys_back();
            MainWindow.invoke_resume_playback();
        }
    }
}
