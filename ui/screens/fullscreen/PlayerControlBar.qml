import QtQuick
import Korvante

// The control bar of a film or episode in full screen: the title with the key hints, then elapsed time,
// the seek bar, the duration and the five round buttons. It fades with `bar_visible` and takes no input
// once faded out (a screen reader still finds it meanwhile).
Item {
    id: bar
    readonly property string sliders_icon: "M4 7h2.4M11.6 7H20M4 17h8.4M17.6 17H20M9 4.4a2.6 2.6 0 1 0 0 5.2a2.6 2.6 0 1 0 0-5.2zM15 14.4a2.6 2.6 0 1 0 0 5.2a2.6 2.6 0 1 0 0-5.2z"
    readonly property real progress: MainWindow.vod_player_progress

    height: 200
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

    // Rows packed at the bottom: the control row ends 30 above the bar's bottom, the title row 14 above it.
    readonly property real control_height: Math.max(40, elapsed.implicitHeight, duration.implicitHeight)
    readonly property real title_height: Math.max(title.implicitHeight, hints.implicitHeight)

    Item {
        objectName: "title_row"
        x: 36
        y: 200 - 30 - bar.control_height - 14 - height
        width: bar.width - 72
        height: bar.title_height
        Text {
            id: title
            objectName: "vod_title"
            width: Math.max(0, parent.width - 12 - hints.implicitWidth)
            text: MainWindow.vod_player_title
            textFormat: Text.PlainText
            color: Theme.text
            font.pointSize: TextSize.points(26 * Theme.scale)
            font.weight: 700
            font.letterSpacing: -0.5
            maximumLineCount: 1
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: hints
            objectName: "vod_key_hints"
            x: parent.width - implicitWidth
            height: parent.height
            // ← and → are drawn as the font's own arrow turned (the font has ↑ and ↓ only).
            text: KeyHints.markup(MainWindow.key_hint_fullscreen, font, color)
            textFormat: Text.StyledText
            color: Theme.text_muted
            font.pointSize: TextSize.points(13 * Theme.scale)
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: MainWindow.key_hint_fullscreen
        }
    }

    Item {
        id: controls
        objectName: "control_row"
        x: 36
        y: 200 - 30 - height
        width: bar.width - 72
        height: bar.control_height
        readonly property real live_width: back_to_live.visible ? back_to_live.width + 12 : 0
        readonly property real seek_width: Math.max(0, width - elapsed.implicitWidth - duration.implicitWidth - 5 * 40 - 7 * 12 - live_width)

        Text {
            id: elapsed
            objectName: "vod_elapsed"
            width: implicitWidth
            height: parent.height
            text: MainWindow.vod_position_text
            textFormat: Text.PlainText
            color: Theme.text_secondary
            font.pointSize: TextSize.points(13 * Theme.scale)
            font.weight: 600
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            id: seek
            objectName: "seek_bar"
            x: elapsed.width + 12
            width: controls.seek_width
            height: 24
            // A slider to a screen reader: the position in per cent, stepped with the skip keys' actions.
            readonly property real value: Math.round(bar.progress * 100)
            readonly property real minimumValue: 0
            readonly property real maximumValue: 100
            readonly property real stepSize: 1
            Accessible.role: Accessible.Slider
            Accessible.name: "Position"
            Accessible.onIncreaseAction: MainWindow.invoke_skip_vod(1)
            Accessible.onDecreaseAction: MainWindow.invoke_skip_vod(-1)
            Rectangle {
                objectName: "seek_track"
                y: 10
                width: seek.width
                height: 4
                radius: 2
                color: "#33FFFFFF"
            }
            Rectangle {
                objectName: "seek_played"
                y: 10
                width: bar.progress * seek.width
                height: 4
                radius: 2
                color: Theme.text
            }
            Rectangle {
                objectName: "seek_knob"
                x: bar.progress * seek.width - 7
                y: 5
                width: 14
                height: 14
                radius: 7
                color: Theme.text
            }
            Item {
                objectName: "seek_touch"
                anchors.fill: parent
                TapHandler {
                    // Only the release counts: a press dragged along the bar and released on it seeks
                    // there, however long it was held.
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    longPressThreshold: 3600
                    onTapped: (point) => {
                        if (seek.width > 0)
                            MainWindow.invoke_seek_to_fraction(point.position.x / seek.width);
                    }
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }
        Text {
            id: duration
            objectName: "vod_duration"
            x: seek.x + seek.width + 12
            width: implicitWidth
            height: parent.height
            text: MainWindow.vod_duration_text
            textFormat: Text.PlainText
            color: Theme.text_secondary
            font.pointSize: TextSize.points(13 * Theme.scale)
            font.weight: 600
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Row {
            objectName: "vod_buttons"
            x: duration.x + duration.width + 12
            spacing: 12
            RoundIconButton {
                objectName: "vod_back_button"
                text: "Skip back"
                icon_path: "M11 7l-5 5 5 5M18 7l-5 5 5 5"
                onClicked: MainWindow.invoke_skip_vod(-1)
            }
            RoundIconButton {
                objectName: "vod_pause_button"
                text: MainWindow.vod_paused ? "Play" : "Pause"
                icon_path: MainWindow.vod_paused ? "M7 5v14l12-7z" : "M8 5v14M16 5v14"
                icon_filled: MainWindow.vod_paused
                onClicked: MainWindow.invoke_toggle_vod_pause()
            }
            RoundIconButton {
                objectName: "vod_forward_button"
                text: "Skip forward"
                icon_path: "M13 7l5 5-5 5M6 7l5 5-5 5"
                onClicked: MainWindow.invoke_skip_vod(1)
            }
            RoundIconButton {
                objectName: "vod_sound_picture_button"
                text: "Sound, subtitles, picture and speed"
                icon_path: bar.sliders_icon
                onClicked: MainWindow.invoke_open_sound_and_picture()
            }
            // The pointer's way out, as Esc is the keys'.
            RoundIconButton {
                objectName: "vod_stop_button"
                text: "Stop"
                icon_path: "M7 7h10v10H7z"
                onClicked: MainWindow.invoke_stop_vod_playback()
            }
        }
        // A channel's archive ("From the start", a past programme) is live TV behind live: the way back.
        PillButton {
            id: back_to_live
            objectName: "vod_back_to_live"
            visible: MainWindow.vod_from_archive
            x: controls.width - width
            y: (controls.height - height) / 2
            width: implicitWidth
            height: 40
            accent: true
            text: "Back to live"
            caption: text
            caption_weight: 700
            caption_size: 14
            onClicked: MainWindow.invoke_resume_playback()
        }
    }
}
