import QtQuick
import QtQuick.Controls.Basic
import Korvante

// The TV guide page: the preview card still showing what plays, the panel of the programme picked (or on
// now) with its actions, the header with the window's date and the Earlier / Now / Later buttons, the time
// scale and one row per channel. Everything it shows is the main window's; every action is a callback.
Rectangle {
    id: page
    objectName: "guide_page"
    // The main window's width and the glow's animated tint; the page is placed right of the rail.
    property real window_width: 0
    property color tint: "#00000000"

    readonly property bool preview_busy: MainWindow.stream_loading && !MainWindow.lock_screen_shown
    readonly property real content_width: window_width - 142
    readonly property real list_width: Math.max(content_width, 50)

    // The details column: three texts and the action row, 10 apart, centred in the 216-px top row, which
    // grows only when they need more.
    readonly property real description_height: Math.min(description.implicitHeight, 66)
    readonly property real details_height: time_text.implicitHeight + title_text.implicitHeight + description_height
                                           + action_row.height + 30
    readonly property real top_height: Math.max(216, details_height)
    readonly property real header_y: 28 + top_height + 18
    readonly property real header_height: Math.max(38, group_heading.implicitHeight, window_label.implicitHeight) + 6
    readonly property real scale_y: header_y + header_height + 18
    readonly property real grid_y: scale_y + 24 + 18
    readonly property real grid_height: Math.max(50, height - grid_y)

    color: Theme.background
    Accessible.ignored: true

    // The grid's keys are the window's key handler's (the arrows, Page Up and Down, Home, Return); it
    // marks programmes, scrolls the marked row into view and hands the panel's actions the keys.
    Binding {
        target: MainWindow
        property: "guide_page_rows"
        value: Math.max(1, Math.floor(grid.height / 58))
    }
    Connections {
        target: MainWindow
        function onScroll_guide_row_into_view_called(row) { grid.positionViewAtIndex(row, ListView.Contain) }
        function onFocus_guide_actions_called() {
            const first = action_row.nextItemInFocusChain(true);
            if (first && first.parent && first.parent.parent === action_row)
                first.forceActiveFocus();
        }
    }

    // Takes the clicks that reach the page's background, so nothing behind the page gets them.
    Item {
        objectName: "page_touch_area"
        anchors.fill: parent
        TapHandler {
            gesturePolicy: TapHandler.WithinBounds
        }
        HoverHandler {
            blocking: true
        }
    }

    PageBackdrop {
        objectName: "guide_backdrop"
        x: page.window_width > 0 ? page.window_width - 104 - 900 : -1004
        y: -300
        width: 1300
        height: 900
        tint: page.tint
    }

    Item {
        objectName: "top_row"
        x: 10
        y: 28
        width: page.content_width
        height: page.top_height

        BoxShadow {
            width: 384
            height: 216
            radius: 14
            color: "#E6000000"
            offset_y: 24
            blur: 50
            spread: -20
        }
        Rectangle {
            objectName: "preview_card"
            width: 384
            height: 216
            radius: 14
            color: "#050506"
            Accessible.ignored: true

            // The picture rounds its own corners: under the clip's layer each new picture would redraw it.
            VideoItem {
                objectName: "preview_picture"
                anchors.fill: parent
                radius: 14
                frame: MainWindow.video_frame
                Accessible.role: Accessible.Graphic
                // An image with no words of its own: the title and status lines say what plays.
                Accessible.name: ""
            }
            RoundedClip {
                objectName: "preview_clip"
                anchors.fill: parent
                radius: 14

                Item {
                    objectName: "preview_touch_area"
                    anchors.fill: parent
                    TapHandler {
                        onDoubleTapped: MainWindow.invoke_toggle_fullscreen()
                    }
                }
                // Fades in over the picture while a stream starts; below 0.01 it is not drawn at all.
                Item {
                    id: overlay
                    objectName: "tuning_overlay"
                    anchors.fill: parent
                    opacity: page.preview_busy ? 1 : 0
                    Behavior on opacity {
                        enabled: Theme.animations
                        NumberAnimation {
                            duration: 320
                            easing.type: Easing.BezierSpline
                            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                        }
                    }
                    Rectangle {
                        objectName: "tuning_rectangle"
                        anchors.fill: parent
                        color: Theme.background
                        visible: overlay.opacity > 0.01
                        readonly property real stack_height: 48 * 90 / 68 + 12 + tuning_text.implicitHeight

                        Item {
                            objectName: "logo_holder"
                            y: (216 - parent.stack_height) / 2
                            width: 384
                            height: 48 * 90 / 68
                            BusyLogo {
                                objectName: "tuning_logo"
                                x: 168
                                size: 48
                                animate: page.preview_busy
                                show_spot: false
                                // The mark is drawn white; its opacity gives the faint #1FFFFFFF.
                                opacity: 0x1F / 255
                            }
                        }
                        Text {
                            id: tuning_text
                            objectName: "tuning_text"
                            y: (216 - parent.stack_height) / 2 + 48 * 90 / 68 + 12
                            width: 384
                            text: "Tuning in"
                            color: Theme.text_secondary
                            font.pointSize: TextSize.points(14 * Theme.scale)
                            font.weight: 600
                            horizontalAlignment: Text.AlignHCenter
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
                Loader {
                    objectName: "live_badge"
                    active: MainWindow.current_channel_name !== ""
                    visible: active
                    x: 12
                    y: 12
                    sourceComponent: LiveBadge {
                        // Behind live (paused, or the channel's archive) it does not claim LIVE.
                        readonly property bool behind: MainWindow.vod_from_archive || MainWindow.paused || MainWindow.paused_text !== ""
                        text: behind ? "TIME SHIFT" : "LIVE"
                        pulse: !behind && !MainWindow.stream_loading && !MainWindow.startup_flag
                    }
                }
            }
        }

        Item {
            objectName: "details_column"
            x: 412
            y: (page.top_height - page.details_height) / 2
            width: Math.max(0, page.content_width - 412)
            height: page.details_height

            Text {
                id: time_text
                objectName: "programme_time"
                width: parent.width
                text: MainWindow.guide_programme_time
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
                id: title_text
                objectName: "programme_title"
                y: time_text.implicitHeight + 10
                width: parent.width
                text: MainWindow.guide_programme_title !== "" ? MainWindow.guide_programme_title : MainWindow.current_channel_name
                textFormat: Text.PlainText
                color: Theme.text
                font.pointSize: TextSize.points(30 * Theme.scale)
                font.weight: 700
                font.letterSpacing: -0.7
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                id: description
                objectName: "programme_description"
                y: title_text.y + title_text.implicitHeight + 10
                width: parent.width
                height: page.description_height
                text: MainWindow.guide_programme_description
                textFormat: Text.PlainText
                color: Theme.text_secondary
                font.pointSize: TextSize.points(15 * Theme.scale)
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            // The buttons present sit side by side from the left, 10 apart, 4 down in their 48-px row; one
            // that would pass the row's end starts another row under it.
            Item {
                id: action_row
                objectName: "action_row"
                readonly property var spots: {
                    const slots = [archive_slot, watch_slot, start_slot, record_slot, later_slot, remind_slot];
                    const out = [];
                    let x = 0;
                    let y = 4;
                    for (const slot of slots) {
                        if (slot.active && x > 0 && x + slot.width > width) {
                            x = 0;
                            y += 48;
                        }
                        out.push({ x: x, y: y });
                        if (slot.active)
                            x += slot.width + 10;
                    }
                    return out;
                }
                y: description.y + page.description_height + 10
                width: parent.width
                height: spots[spots.length - 1].y + 44
                // Escape from an action gives the keys back to the grid.
                Keys.onEscapePressed: MainWindow.focus_key_handler()

                Loader {
                    id: archive_slot
                    objectName: "play_archive_button"
                    x: action_row.spots[0].x
                    y: action_row.spots[0].y
                    active: MainWindow.guide_programme_in_archive
                    visible: active
                    sourceComponent: GuideActionButton {
                        text: "Play from the archive"
                        icon_path: "M7 5v14l12-7z"
                        primary: true
                        icon_filled: true
                        onClicked: MainWindow.invoke_play_guide_programme()
                    }
                }
                Loader {
                    id: watch_slot
                    objectName: "watch_button"
                    x: action_row.spots[1].x
                    y: action_row.spots[1].y
                    active: !MainWindow.guide_programme_upcoming && !MainWindow.guide_programme_in_archive
                    visible: active
                    sourceComponent: GuideActionButton {
                        text: "Watch"
                        icon_path: "M7 5v14l12-7z"
                        primary: true
                        icon_filled: true
                        onClicked: MainWindow.invoke_toggle_fullscreen()
                    }
                }
                Loader {
                    id: start_slot
                    objectName: "from_start_button"
                    x: action_row.spots[2].x
                    y: action_row.spots[2].y
                    active: !MainWindow.guide_programme_upcoming && !MainWindow.guide_programme_in_archive
                            && MainWindow.catchup_available
                    visible: active
                    sourceComponent: GuideActionButton {
                        text: "From the start"
                        icon_path: "M11 6l-7 6 7 6zM20 6l-7 6 7 6z"
                        onClicked: MainWindow.invoke_show_programme_details()
                    }
                }
                Loader {
                    id: record_slot
                    objectName: "record_button"
                    x: action_row.spots[3].x
                    y: action_row.spots[3].y
                    active: !MainWindow.guide_programme_in_archive
                    visible: active
                    sourceComponent: GuideActionButton {
                        text: MainWindow.guide_programme_recording ? "Cancel recording" : "Record"
                        icon_path: MainWindow.guide_programme_recording ? "M7 7h10v10H7z" : "M12 6a6 6 0 1 0 0 12a6 6 0 1 0 0-12z"
                        icon_filled: true
                        icon_colour: Theme.live_red
                        onClicked: MainWindow.invoke_record_guide_programme()
                    }
                }
                Loader {
                    id: later_slot
                    objectName: "watch_later_button"
                    x: action_row.spots[4].x
                    y: action_row.spots[4].y
                    active: MainWindow.guide_programme_title !== ""
                    visible: active
                    sourceComponent: GuideActionButton {
                        text: MainWindow.guide_programme_in_watch_later ? "In Watch later" : "Watch later"
                        icon_path: MainWindow.guide_programme_in_watch_later ? "M5 12l5 5L20 7" : "M12 7v5l3 2M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18z"
                        onClicked: MainWindow.invoke_toggle_programme_watch_later()
                    }
                }
                Loader {
                    id: remind_slot
                    objectName: "reminder_button"
                    x: action_row.spots[5].x
                    y: action_row.spots[5].y
                    active: MainWindow.guide_programme_upcoming
                    visible: active
                    sourceComponent: GuideActionButton {
                        text: MainWindow.guide_programme_reminder ? "Reminder set · Remove" : "Remind me"
                        icon_path: "M6 9a6 6 0 0 1 12 0c0 6 3 8 3 8H3s3-2 3-8M10 20a2 2 0 0 0 4 0"
                        primary: !MainWindow.guide_programme_reminder
                        onClicked: MainWindow.invoke_toggle_programme_reminder()
                    }
                }
            }
        }
    }

    Item {
        objectName: "header_row"
        x: 10
        y: page.header_y
        width: page.content_width
        height: page.header_height

        readonly property real buttons_width: earlier.width + now_button.width + later.width
        Text {
            id: group_heading
            objectName: "group_heading"
            y: 6
            width: Math.max(0, parent.width - parent.buttons_width - window_label.implicitWidth - 40)
            height: parent.height - 6
            text: MainWindow.current_group_name
            textFormat: Text.PlainText
            color: Theme.text
            font.pointSize: TextSize.points(24 * Theme.scale)
            font.weight: 700
            font.letterSpacing: -0.4
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: window_label
            objectName: "window_label"
            x: group_heading.width + 10
            y: 6
            width: implicitWidth
            height: parent.height - 6
            text: MainWindow.guide_time_label
            textFormat: Text.PlainText
            color: Theme.text_muted
            font.pointSize: TextSize.points(14 * Theme.scale)
            font.weight: 500
            verticalAlignment: Text.AlignVCenter
            clip: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        GuideActionButton {
            id: earlier
            objectName: "earlier_button"
            x: window_label.x + window_label.width + 10
            y: 6
            height: 38
            text: "Earlier"
            icon_path: "M15 6l-6 6 6 6"
            onClicked: MainWindow.invoke_shift_guide_time(-1)
        }
        GuideActionButton {
            id: now_button
            objectName: "now_button"
            x: earlier.x + earlier.width + 10
            y: 6
            height: 38
            text: "Now"
            primary: true
            onClicked: MainWindow.invoke_shift_guide_time(0)
        }
        GuideActionButton {
            id: later
            objectName: "later_button"
            x: now_button.x + now_button.width + 10
            y: 6
            height: 38
            text: "Later"
            onClicked: MainWindow.invoke_shift_guide_time(1)
        }
    }

    Item {
        objectName: "channel_heading_row"
        x: 10
        y: page.scale_y
        width: page.content_width
        height: 24

        Text {
            objectName: "channels_heading"
            width: 260
            height: 24
            text: "Channels"
            color: Theme.text_muted
            font.pointSize: TextSize.points(13 * Theme.scale)
            font.weight: 600
            verticalAlignment: Text.AlignVCenter
            clip: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            id: time_scale
            objectName: "time_scale"
            x: 260
            width: Math.max(0, page.content_width - 260)
            height: 24
            Repeater {
                model: MainWindow.guide_time_labels
                Text {
                    required property int index
                    required property string display
                    objectName: "time_label"
                    x: time_scale.width * index / 6 + 4
                    y: (24 - height) / 2
                    width: implicitWidth
                    height: implicitHeight
                    text: display
                    textFormat: Text.PlainText
                    color: Theme.text_muted
                    font.pointSize: TextSize.points(13 * Theme.scale)
                    font.weight: 500
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    ListView {
        id: grid
        objectName: "guide_grid"
        x: 10
        y: page.grid_y
        width: page.list_width
        height: page.grid_height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        orientation: ListView.Vertical
        model: MainWindow.guide_rows
        // Lines scrolled out are handed the rows scrolling in, cells and all, instead of being built anew.
        reuseItems: true
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }
        ScrollBar.horizontal: ScrollBar {
            policy: ScrollBar.AsNeeded
        }
        delegate: GuideLine {
            required property int index
            required property var model
            objectName: "guide_row_" + index
            width: page.list_width
            row: model.row
            dim_past: MainWindow.guide_dim_past
            now_position: MainWindow.guide_now_offset
            onProgramme_clicked: programme => MainWindow.invoke_select_guide_programme(index, programme)
            onChannel_cell_clicked: MainWindow.invoke_watch_guide_programme(index)
        }
        Accessible.role: Accessible.List
        // A list is named by the heading above it, not a label of its own.
        Accessible.name: ""
    }
}
