import QtQuick
import Korvante

// The player column, the live view's last column (P wide): the clock, the video card with its tuning
// veil, overlays and icon bar, the detail line and title, the now/next strip, the action pills, the
// coming-up strip and the key hints. Every part sits at x 16 and is V = P − 48 wide.
Item {
    id: column
    readonly property real video_width: width - 48
    readonly property real video_height: video_width * 9 / 16
    readonly property alias video_card: card
    readonly property bool veil_shown: MainWindow.stream_loading && !MainWindow.lock_screen_shown
    readonly property string favourite_label: LiveLayout.favourite(MainWindow.catchup_available, Theme.scale, width)
    readonly property string record_icon: MainWindow.current_channel_recording ? "M7 7h10v10H7z" : "M12 6a6 6 0 1 0 0 12a6 6 0 1 0 0-12z"
    readonly property string record_label: MainWindow.current_channel_recording ? "Stop" : "Record"
    // Full-screen buttons: the window toggles full screen and takes the keys back.
    signal fullscreen_requested
    // Buttons after which the keys go back to the window.
    signal keys_back

    // A column too short for every part drops them in turn: the coming-up strip first, then the now/next
    // strip, then the key hints; the description shows where it has room.
    readonly property real action_height: Math.max(action_row.implicitHeight, 48)
    readonly property real fixed_height: 24 + 32 + 20 + video_height + 20 + 20 + action_height + 20
    readonly property real description_room: height - fixed_height - detail_line.height - 10 - player_title.height
                                             - (stream_line.visible ? 10 + stream_line.height : 0) - 10
    // Where even that leaves too little, the title keeps one line rather than push the pills out.
    readonly property real title_room: height - fixed_height - detail_line.height - 10
                                       - (stream_line.visible ? 10 + stream_line.height : 0)
    readonly property real base_height: fixed_height + title_column.implicitHeight
    readonly property bool hints_shown: base_height + 20 + hints.implicitHeight <= height
    readonly property real kept_height: base_height + (hints_shown ? 20 + hints.implicitHeight : 0)
    readonly property bool now_next_shown: now_next.active && kept_height + 20 + now_next.implicitHeight <= height
    readonly property bool coming_up_shown: coming_up.active
        && kept_height + (now_next_shown ? 20 + now_next.implicitHeight : 0) + 20 + coming_up.implicitHeight <= height

    // Clock, card, title column, now/next strip (while a programme is on air), action row, coming-up
    // strip (while it has rows), key hints: 24 / 20 padding, 20 apart, packed at the top.
    readonly property var cells: BoxLayout.solve([
        { min: 32, max: 32, preferred: 32, stretch: 0 },
        { min: video_height, max: video_height, preferred: video_height, stretch: 0 },
        { min: title_column.implicitHeight, max: title_column.implicitHeight, preferred: title_column.implicitHeight, stretch: 0 },
        now_next_shown ? { min: now_next.implicitHeight, max: now_next.implicitHeight, preferred: now_next.implicitHeight, stretch: 0 } : null,
        { min: action_height, max: action_height, preferred: action_height, stretch: 0 },
        coming_up_shown ? { min: coming_up.implicitHeight, max: coming_up.implicitHeight, preferred: coming_up.implicitHeight, stretch: 0 } : null,
        hints_shown ? { min: hints.implicitHeight, max: hints.implicitHeight, preferred: hints.implicitHeight, stretch: 0 } : null
    ], height, 20, 24, 20, 2)

    Accessible.ignored: true

    // Clock line: right-aligned date, divider, time; invisible but still in place when switched off.
    Item {
        objectName: "clock_row"
        x: 16
        y: column.cells[0]
        width: column.video_width
        height: 32
        opacity: MainWindow.player_clock_visible ? 1 : 0
        Row {
            anchors.right: parent.right
            height: 32
            spacing: 14
            Text {
                objectName: "clock_date"
                height: 32
                text: MainWindow.clock_date_text
                color: Theme.text_muted
                font.pointSize: TextSize.points(14 * Theme.scale)
                font.weight: 500
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item {
                width: 1
                height: 32
                Rectangle {
                    y: 8
                    width: 1
                    height: 16
                    color: Theme.strong_border
                }
            }
            Text {
                objectName: "clock_time"
                height: 32
                text: MainWindow.clock_time_text
                color: Theme.text
                font.pointSize: TextSize.points(18 * Theme.scale)
                font.weight: 600
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    BoxShadow {
        x: card.x
        y: card.y
        width: card.width
        height: card.height
        color: "#E6000000"
        radius: 14
        offset_y: 30
        blur: 60
        spread: -24
    }
    Rectangle {
        id: card
        objectName: "video_card"
        x: 16
        y: column.cells[2]
        width: column.video_width
        height: column.video_height
        color: "#050506"
        radius: 14
        Accessible.ignored: true

        // The picture rounds its own corners: under the clip's layer each new picture would redraw it.
        VideoItem {
            objectName: "video_item"
            anchors.fill: parent
            radius: 14
            frame: MainWindow.video_frame
            Accessible.role: Accessible.Graphic
            // An image with no words of its own: the title and status lines say what plays.
            Accessible.name: ""
        }
        RoundedClip {
            objectName: "video_area"
            anchors.fill: parent
            radius: 14

            Item {
                objectName: "video_touch"
                anchors.fill: parent
                TapHandler {
                    onDoubleTapped: MainWindow.invoke_toggle_fullscreen()
                }
                HoverHandler {
                    id: picture_hover
                }
            }
            // Tuning veil: fades in and out over 320 ms; below 0.01 it is neither drawn nor hit.
            Rectangle {
                id: veil
                objectName: "tuning_veil"
                anchors.fill: parent
                color: Theme.background
                opacity: column.veil_shown ? 1 : 0
                visible: opacity > 0.01
                Behavior on opacity {
                    enabled: Theme.animations
                    NumberAnimation {
                        duration: 320
                        easing.type: Easing.BezierSpline
                        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                    }
                }
                readonly property real stack_height: busy.height + 12 + caption.implicitHeight
                                                     + (tuning_name.active ? 12 + tuning_name.implicitHeight : 0)
                Item {
                    y: (veil.height - veil.stack_height) / 2
                    width: veil.width
                    height: veil.stack_height
                    BusyLogo {
                        id: busy
                        objectName: "tuning_logo"
                        x: Math.max(column.video_width - 60, 0) / 2
                        size: 60
                        animate: column.veil_shown
                        show_spot: false
                        // The mark is drawn white; its opacity gives the veil's faint #1FFFFFFF.
                        opacity: 0x1F / 255
                    }
                    Text {
                        id: caption
                        objectName: "tuning_caption"
                        y: busy.height + 12
                        width: veil.width
                        text: "Tuning in"
                        color: Theme.text_secondary
                        font.pointSize: TextSize.points(14 * Theme.scale)
                        font.weight: 600
                        horizontalAlignment: Text.AlignHCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Loader {
                        id: tuning_name
                        objectName: "tuning_channel_name"
                        active: MainWindow.current_channel_name !== ""
                        visible: active
                        y: caption.y + caption.implicitHeight + 12
                        width: veil.width
                        sourceComponent: Text {
                            width: veil.width
                            text: MainWindow.current_channel_name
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
            // The live view's overlays: the lock screen, the paused or time-shift badge, the behind-live bar.
            Loader {
                objectName: "locked_channel_overlay"
                anchors.fill: parent
                active: MainWindow.lock_screen_shown
                visible: active
                sourceComponent: LockedChannelOverlay {}
            }
            Loader {
                objectName: "time_shift_badge"
                active: MainWindow.current_channel_name !== "" && (MainWindow.paused || MainWindow.paused_text !== "")
                visible: active
                sourceComponent: LiveBadge {
                    x: 16
                    y: 16
                    text: MainWindow.paused ? "PAUSED" : "TIME SHIFT"
                    show_dot: !MainWindow.paused
                    pulse: false
                }
            }
            Loader {
                objectName: "live_info_bar"
                active: MainWindow.paused_text !== ""
                visible: active
                sourceComponent: LiveInfoBar {
                    frame_width: column.video_width
                    frame_height: column.video_height
                    onKeys_back: column.keys_back()
                }
            }

            // Icon bar: shown while the pointer is over the picture or a button (250 ms fade); the
            // buttons stay clickable while it is transparent. The behind-live bar takes the bottom row, so
            // the icons stand above it meanwhile, or a click on "Back to live" would reach them too.
            Row {
                id: icon_bar
                objectName: "icon_bar"
                readonly property bool wanted: picture_hover.hovered || b1.hovered || b2.hovered || b3.hovered || b4.hovered
                x: column.video_width - 184 - 14
                y: column.video_height - 54 - (MainWindow.paused_text !== "" ? 50 : 0)
                height: 40
                spacing: 8
                opacity: wanted ? 1 : 0
                Behavior on opacity {
                    enabled: Theme.animations
                    NumberAnimation {
                        duration: 250
                        easing.type: Easing.Linear
                    }
                }
                IconBarButton {
                    id: b1
                    objectName: "icon_sound_picture"
                    path: "M4 7h2.4M11.6 7H20M4 17h8.4M17.6 17H20M9 4.4a2.6 2.6 0 1 0 0 5.2a2.6 2.6 0 1 0 0-5.2zM15 14.4a2.6 2.6 0 1 0 0 5.2a2.6 2.6 0 1 0 0-5.2z"
                    label: "Sound, subtitles and picture"
                    onClicked: MainWindow.invoke_open_sound_and_picture()
                }
                IconBarButton {
                    id: b2
                    objectName: "icon_lock"
                    path: MainWindow.current_channel_locked ? "M6 11h12v10H6zM8 11V8a4 4 0 0 1 7.5-2" : "M6 11h12v10H6zM8 11V8a4 4 0 0 1 8 0v3"
                    label: MainWindow.current_channel_locked ? "Unlock this channel" : "Lock this channel"
                    // The keys go back before the call: a PIN prompt the lock opens takes them itself.
                    onClicked: {
                        column.keys_back();
                        MainWindow.invoke_toggle_current_channel_lock();
                    }
                }
                IconBarButton {
                    id: b3
                    objectName: "icon_mute"
                    path: MainWindow.muted ? "M4 9v6h4l5 4V5L8 9H4zM17 9l4 6M21 9l-4 6" : "M4 9v6h4l5 4V5L8 9H4zM16.5 8.5a5 5 0 0 1 0 7"
                    label: MainWindow.muted ? "Sound on" : "Mute"
                    onClicked: {
                        column.keys_back();
                        MainWindow.invoke_toggle_mute();
                    }
                }
                IconBarButton {
                    id: b4
                    objectName: "icon_fullscreen"
                    path: "M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5"
                    label: "Full screen"
                    onClicked: column.fullscreen_requested()
                }
            }
        }
    }

    // Title column: the detail line, the title (at most 84 high), then the description and status lines.
    Column {
        id: title_column
        objectName: "title_column"
        x: 16
        y: column.cells[4]
        width: column.video_width
        spacing: 10
        Text {
            id: detail_line
            objectName: "detail_line"
            width: parent.width
            text: LiveLayout.detail_line(MainWindow.current_channel_number, MainWindow.current_channel_name,
                                         MainWindow.now_programme_title, MainWindow.quality_badge_text,
                                         MainWindow.player_message)
            textFormat: Text.PlainText
            color: Theme.text_muted
            font.pointSize: TextSize.points(14 * Theme.scale)
            font.weight: 600
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: player_title
            objectName: "player_title"
            width: parent.width
            height: Math.min(implicitHeight, 84, Math.max(title_metrics.height, column.title_room))
            text: LiveLayout.title(MainWindow.now_programme_title, MainWindow.current_channel_name)
            textFormat: Text.PlainText
            color: Theme.text
            font.pointSize: TextSize.points(34 * Theme.scale)
            font.weight: 700
            font.letterSpacing: -0.8
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
            FontMetrics {
                id: title_metrics
                font: player_title.font
            }
        }
        Loader {
            objectName: "live_description_line"
            active: MainWindow.now_programme_description !== ""
            // Left out where the column has no room for it.
            visible: active && !!item && column.description_room >= item.height
            width: parent.width
            // As high as the wrapped text needs, at most 66; what does not fit ends in an ellipsis.
            sourceComponent: Text {
                width: column.video_width
                height: Math.min(implicitHeight, 66)
                text: MainWindow.now_programme_description
                textFormat: Text.PlainText
                color: Theme.text_secondary
                font.pointSize: TextSize.points(15 * Theme.scale)
                wrapMode: Text.WordWrap
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Loader {
            id: stream_line
            objectName: "live_stream_status_line"
            active: LiveLayout.stream_line(MainWindow.now_programme_title, MainWindow.current_stream_info)
            visible: active
            width: parent.width
            sourceComponent: Text {
                text: MainWindow.current_stream_info
                textFormat: Text.PlainText
                color: Theme.text_faint
                font.pointSize: TextSize.points(13 * Theme.scale)
                wrapMode: Text.NoWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Loader {
        id: now_next
        objectName: "now_next_strip"
        readonly property real implicitHeight: item ? item.implicitHeight : 0
        active: MainWindow.now_programme_title !== ""
        visible: active && column.now_next_shown
        x: 16
        y: column.cells[6]
        width: column.video_width
        sourceComponent: NowNextStrip {
            width: column.video_width
        }
    }

    // Action row: Watch, Favourite, Record and, while the programme on air can start over, From the start;
    // a narrow column takes a second row.
    Flow {
        id: action_row
        objectName: "action_row"
        x: 16
        y: column.cells[8]
        width: column.video_width
        height: column.action_height
        spacing: 10
        PillButton {
            objectName: "watch_button"
            accent: true
            height: 48
            width: implicitWidth
            text: "Watch"
            icon_path: "M7 5v14l12-7z"
            icon_filled: true
            caption: "Watch"
            caption_weight: 700
            onClicked: column.fullscreen_requested()
        }
        ActionPill {
            objectName: "favourite_button"
            icon: "M12 20s-7.5-4.6-7.5-10A4.3 4.3 0 0 1 12 7.4A4.3 4.3 0 0 1 19.5 10c0 5.4-7.5 10-7.5 10z"
            icon_filled: MainWindow.current_channel_favourite
            label: column.favourite_label
            accessible_name: "Favourite"
            onClicked: {
                column.keys_back();
                MainWindow.invoke_toggle_current_favourite();
            }
        }
        ActionPill {
            objectName: "record_button"
            icon: column.record_icon
            icon_color: Theme.live_red
            icon_filled: true
            label: column.record_label
            // Read as "Stop" or "Record" even while a narrow row drops the caption.
            accessible_name: MainWindow.current_channel_recording ? "Stop" : "Record"
            onClicked: {
                column.keys_back();
                MainWindow.invoke_toggle_recording_current();
            }
        }
        Loader {
            objectName: "from_start_button"
            active: MainWindow.catchup_available
            visible: active
            sourceComponent: ActionPill {
                icon: "M11 6l-7 6 7 6zM20 6l-7 6 7 6z"
                label: "From the start"
                onClicked: MainWindow.invoke_show_programme_details()
            }
        }
    }

    Loader {
        id: coming_up
        objectName: "coming_up_strip"
        readonly property real implicitHeight: item ? item.implicitHeight : 0
        active: coming_rows.count > 0
        visible: active && column.coming_up_shown
        x: 16
        y: column.cells[10]
        width: column.video_width
        sourceComponent: ComingUpStrip {
            width: column.video_width
        }
    }

    // Counts the coming-up rows as the model reports its changes.
    Repeater {
        id: coming_rows
        model: MainWindow.now_next_rows
        delegate: Item {}
    }

    Text {
        id: hints
        objectName: "key_hints"
        visible: column.hints_shown
        x: 16
        y: column.cells[12]
        width: column.video_width
        // ← and → are drawn as the font's own arrow turned (the font has ↑ and ↓ only).
        text: KeyHints.markup(MainWindow.key_hint_live, font, color)
        textFormat: Text.StyledText
        color: Theme.text_faint
        font.pointSize: TextSize.points(12 * Theme.scale)
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: MainWindow.key_hint_live
    }
}
