import QtQuick
import Korvante

// "Tuning in" over the full-screen picture while a live stream starts ("Loading" and the film's title while a
// film or episode does): the busy logo, the caption and the name, centred as one block. It fades in and
// out; pointer input passes through to the layer.
Rectangle {
    id: screen
    readonly property bool shown: MainWindow.stream_loading && !MainWindow.lock_screen_shown
    readonly property string name: MainWindow.vod_mode ? MainWindow.vod_player_title : MainWindow.current_channel_name

    color: Theme.background
    opacity: shown ? 1 : 0
    visible: opacity > 0.01
    Accessible.ignored: true
    Behavior on opacity {
        enabled: Theme.animations
        NumberAnimation {
            duration: 320
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }

    readonly property real block_height: logo.height + 12 + caption.implicitHeight
                                         + (name_line.active ? 12 + name_line.implicitHeight : 0)
    Item {
        objectName: "tuning_block"
        y: (screen.height - screen.block_height) / 2
        width: screen.width
        height: screen.block_height
        BusyLogo {
            id: logo
            objectName: "tuning_logo"
            x: Math.max(screen.width - 96, 0) / 2
            size: 96
            animate: screen.shown
        }
        Text {
            id: caption
            objectName: "tuning_caption"
            y: logo.height + 12
            width: screen.width
            text: MainWindow.vod_mode ? "Loading" : "Tuning in"
            color: Theme.text_secondary
            font.pointSize: TextSize.points(14 * Theme.scale)
            font.weight: 600
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            id: name_line
            objectName: "tuning_channel_name"
            readonly property real implicitHeight: item ? item.implicitHeight : 0
            active: screen.name !== ""
            visible: active
            y: caption.y + caption.implicitHeight + 12
            width: screen.width
            sourceComponent: Text {
                width: screen.width
                text: screen.name
                textFormat: Text.PlainText
                color: Theme.text_faint
                font.pointSize: TextSize.points(12 * Theme.scale)
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 1
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
