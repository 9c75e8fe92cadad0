import QtQuick
import Korvante

// The short volume level of full screen, top centre: "Volume 55 %" over a level line, or "Sound off",
// shown for a moment after a volume key or a change of mute.
Item {
    id: level
    readonly property string label: MainWindow.muted ? "Sound off" : "Volume " + MainWindow.volume + " %"
    property bool shown: false

    // Made anew at each change, so a screen reader meets a new text rather than a name it has kept.
    function show() {
        level.shown = false;
        level.shown = true;
        if (MainWindow.volume_level_held)
            hide_timer.stop();
        else
            hide_timer.restart();
    }

    Accessible.ignored: true

    Connections {
        target: MainWindow
        function onShow_volume_level_called() { level.show() }
        function onMutedChanged() { level.show() }
    }
    Timer {
        id: hide_timer
        interval: 1500
        onTriggered: level.shown = false
    }

    Loader {
        objectName: "volume_box_loader"
        anchors.fill: parent
        active: level.shown
        visible: active
        sourceComponent: Rectangle {
            id: box
            objectName: "volume_box"
            x: (level.width - width) / 2
            y: 32
            width: Math.max(200, caption.implicitWidth + 48)
            height: caption.implicitHeight + 34
            radius: 16
            color: "#F2151518"
            border.width: 1
            border.color: Theme.panel_border
            Accessible.ignored: true
            Text {
                id: caption
                objectName: "volume_text"
                x: (box.width - implicitWidth) / 2
                y: 10
                text: level.label
                textFormat: Text.PlainText
                color: Theme.text
                font.pointSize: TextSize.points(16 * Theme.scale)
                font.weight: 700
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Rectangle {
                objectName: "volume_track"
                x: 24
                y: box.height - 14
                width: box.width - 48
                height: 4
                radius: 2
                color: "#33FFFFFF"
                Rectangle {
                    objectName: "volume_filled"
                    width: MainWindow.muted ? 0 : parent.width * Math.max(0, Math.min(100, MainWindow.volume)) / 100
                    height: 4
                    radius: 2
                    color: Theme.accent
                }
            }
        }
    }
}
