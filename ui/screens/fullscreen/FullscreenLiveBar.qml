import QtQuick
import Korvante

// The bottom bar of live TV in full screen: the live dot and what is on, the information line, the paused
// block while behind live, the sound and picture button, and the clock over the leave hint. It fades with
// `bar_visible` and takes no input once faded out (a screen reader still finds it meanwhile).
Item {
    id: bar
    signal keys_back
    readonly property string sliders_icon: "M4 7h2.4M11.6 7H20M4 17h8.4M17.6 17H20M9 4.4a2.6 2.6 0 1 0 0 5.2a2.6 2.6 0 1 0 0-5.2zM15 14.4a2.6 2.6 0 1 0 0 5.2a2.6 2.6 0 1 0 0-5.2z"

    height: 190
    opacity: MainWindow.bar_visible ? 1 : 0
    visible: opacity > 0.01 || MainWindow.bar_readable
    // Kept for a reader once faded, it takes no pointer.
    enabled: opacity > 0.01 || !MainWindow.bar_readable
    Accessible.ignored: true
    Behavior on opacity {
        enabled: Theme.animations
        NumberAnimation {
            duration: 250
            easing.type: Easing.Linear
        }
    }

    Rectangle {
        objectName: "bar_backdrop"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#00000000" }
            GradientStop { position: 0.45; color: "#A0000000" }
            GradientStop { position: 1; color: "#E6000000" }
        }
        Accessible.ignored: true
    }

    // The row's height: the tallest cell's, at most 122; its bottom stays 32 above the bar's bottom.
    readonly property real info_height: title.implicitHeight + 8 + info.implicitHeight
    readonly property real clock_height: time.implicitHeight + 6 + hint.implicitHeight
    readonly property real row_height: Math.min(122, Math.max(info_height, clock_height, 40,
                                                              paused.active ? paused.item.implicitHeight : 0))
    readonly property real clock_width: Math.max(time.implicitWidth, hint.implicitWidth)
    readonly property real paused_width: paused.active ? paused.item.implicitWidth + 20 : 0
    readonly property real info_width: Math.max(0, row.width - 20 - 40 - 20 - clock_width - paused_width)

    Item {
        id: row
        objectName: "live_bar_row"
        x: 36
        y: 36 + Math.max(0, 122 - bar.row_height)
        width: bar.width - 72
        height: bar.row_height

        Item {
            objectName: "info_column"
            width: bar.info_width
            height: row.height
            Item {
                objectName: "title_line"
                y: row.height - bar.info_height
                width: parent.width
                height: title.implicitHeight
                PulseDot {
                    objectName: "live_dot"
                    y: (parent.height - 8) / 2
                    width: 8
                    height: 8
                    pulse: !MainWindow.stream_loading
                }
                Text {
                    id: title
                    objectName: "live_bar_title"
                    x: 20
                    width: Math.min(implicitWidth, Math.max(0, parent.width - 20))
                    text: FullscreenLayout.title(MainWindow.now_programme_title, MainWindow.current_channel_name)
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pointSize: TextSize.points(28 * Theme.scale)
                    font.weight: 700
                    font.letterSpacing: -0.6
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Text {
                id: info
                objectName: "live_bar_info"
                y: row.height - implicitHeight
                width: parent.width
                text: FullscreenLayout.info(MainWindow.now_programme_title, MainWindow.current_channel_name,
                                            MainWindow.current_channel_number, MainWindow.now_programme_time,
                                            MainWindow.current_stream_info)
                textFormat: Text.PlainText
                color: Theme.text_muted
                font.pointSize: TextSize.points(14 * Theme.scale)
                font.weight: 500
                maximumLineCount: 1
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Loader {
            id: paused
            objectName: "paused_overlay"
            active: MainWindow.paused_text !== ""
            visible: active
            x: bar.info_width + 20
            width: item ? item.implicitWidth : 0
            height: row.height
            sourceComponent: PausedOverlay {
                onKeys_back: bar.keys_back()
            }
        }
        RoundIconButton {
            objectName: "live_sound_picture_button"
            x: bar.info_width + 20 + bar.paused_width
            y: Math.max(0, row.height - 40)
            text: "Sound, subtitles and picture"
            icon_path: bar.sliders_icon
            onClicked: MainWindow.invoke_open_sound_and_picture()
        }
        Item {
            objectName: "clock_column"
            x: row.width - bar.clock_width
            width: bar.clock_width
            height: row.height
            Text {
                id: time
                objectName: "live_bar_time"
                y: hint.y - 6 - implicitHeight
                width: parent.width
                text: MainWindow.player_clock_visible ? MainWindow.clock_time_text : ""
                textFormat: Text.PlainText
                color: Theme.text
                font.pointSize: TextSize.points(22 * Theme.scale)
                font.weight: 600
                horizontalAlignment: Text.AlignRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                id: hint
                objectName: "live_bar_hint"
                y: parent.height - implicitHeight
                width: parent.width
                text: "Esc to leave full screen"
                color: Theme.text_muted
                font.pointSize: TextSize.points(13 * Theme.scale)
                horizontalAlignment: Text.AlignRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
