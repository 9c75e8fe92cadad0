import QtQuick
import Korvante

// The "Sound and picture" panel at the right of the content: sound tracks, subtitles, picture sizes, the
// speeds of a film and the sleep timer. A choice goes to the application at once and the panel stays open;
// a click outside, the close button or Esc closes it.
Item {
    id: panel_root
    signal close_panel
    signal keys_back

    readonly property var picture_size_options: ["Fit", "Fill the screen", "Stretch", "16:9", "4:3"]
    readonly property var sleep_timer_options: ["Off", "15 minutes", "30 minutes", "1 hour", "1 hour 30", "2 hours", "When the programme ends"]
    readonly property var speed_options: ["0.5\u00D7", "0.75\u00D7", "1\u00D7", "1.25\u00D7", "1.5\u00D7", "2\u00D7"]

    Accessible.ignored: true
    onClose_panel: {
        MainWindow.sound_picture_open = false;
        panel_root.keys_back();
    }

    Rectangle {
        objectName: "panel_backdrop"
        anchors.fill: parent
        color: "#66000000"
        Accessible.ignored: true
    }
    Item {
        id: outside
        objectName: "outside_click_area"
        anchors.fill: parent
        // Taps reach every handler under the pointer, so a tap on the panel itself is let through here.
        TapHandler {
            onTapped: (point) => {
                const p = panel.mapFromItem(outside, point.position);
                if (!panel.contains(p))
                    MainWindow.sound_picture_open = false;
            }
        }
    }
    BoxShadow {
        x: panel.x
        y: panel.y
        width: panel.width
        height: panel.height
        radius: 22
        color: "#B3000000"
        offset_y: 30
        blur: 60
    }
    Rectangle {
        id: panel
        objectName: "sound_picture_panel"
        x: panel_root.width - 400
        y: 20
        width: 380
        height: panel_root.height - 40
        radius: 22
        color: Theme.panel
        border.width: 1
        border.color: Theme.panel_border
        Accessible.ignored: true

        // Catches clicks inside the panel, so they never reach the outside area.
        Item {
            objectName: "panel_click_catcher"
            anchors.fill: parent
            TapHandler {}
        }
        Item {
            objectName: "panel_header"
            x: 22
            y: 22
            width: 336
            height: Math.max(40, title.implicitHeight)
            Text {
                id: title
                objectName: "panel_title"
                width: parent.width - 40
                height: parent.height
                text: "Sound and picture"
                color: Theme.text
                font.pointSize: TextSize.points(22 * Theme.scale)
                font.weight: 700
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            RoundIconButton {
                objectName: "panel_close_button"
                x: parent.width - 40
                y: (parent.height - 40) / 2
                text: "Close"
                icon_path: "M6 6l12 12M18 6L6 18"
                onClicked: panel_root.close_panel()
            }
        }
        Flickable {
            id: scroll
            objectName: "panel_scroll"
            x: 22
            y: 22 + Math.max(40, title.implicitHeight) + 8
            width: 336
            height: Math.max(0, panel.height - y - 12)
            clip: true
            contentWidth: column.width
            contentHeight: column.height + 16
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: column
                objectName: "section_column"
                // The panel's width: no row reaches past its frame.
                width: scroll.width
                spacing: 4

                PanelHeading {
                    objectName: "sound_heading"
                    width: column.width
                    text: "SOUND"
                }
                Loader {
                    objectName: "single_track_note"
                    active: audio_rows.count === 0
                    visible: active
                    width: column.width
                    height: active ? 30 : 0
                    sourceComponent: Text {
                        height: 30
                        text: "One sound track only"
                        color: Theme.text_faint
                        font.pointSize: TextSize.points(13 * Theme.scale)
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                Repeater {
                    id: audio_rows
                    model: MainWindow.audio_track_rows
                    PanelRow {
                        objectName: "sound_track_row_" + index
                        required property int index
                        required label
                        required property int track_id
                        required selected
                        width: column.width
                        onClicked: MainWindow.invoke_choose_audio_track(track_id)
                    }
                }
                PanelHeading {
                    objectName: "subtitles_heading"
                    width: column.width
                    text: "SUBTITLES"
                }
                Repeater {
                    model: MainWindow.subtitle_track_rows
                    PanelRow {
                        objectName: "subtitle_row_" + index
                        required property int index
                        required label
                        required property int track_id
                        required selected
                        width: column.width
                        onClicked: MainWindow.invoke_choose_subtitle_track(track_id)
                    }
                }
                PanelHeading {
                    objectName: "picture_heading"
                    width: column.width
                    text: "PICTURE SIZE  \u00B7  Z"
                }
                Repeater {
                    model: panel_root.picture_size_options
                    PanelRow {
                        objectName: "picture_size_row_" + index
                        required property int index
                        required property string modelData
                        label: modelData
                        selected: index === MainWindow.picture_size_index
                        width: column.width
                        onClicked: MainWindow.invoke_choose_picture_size(index)
                    }
                }
                Loader {
                    objectName: "speed_heading"
                    active: MainWindow.vod_mode
                    visible: active
                    width: column.width
                    height: active ? 34 : 0
                    sourceComponent: PanelHeading {
                        width: column.width
                        text: "SPEED"
                    }
                }
                Loader {
                    id: speed
                    objectName: "speed_chip_bar"
                    active: MainWindow.vod_mode
                    visible: active
                    // Sized by its row of chips (a Loader given a size would force it on the row).
                    // The six chips need more than the column's width: the last ones go on to a second line,
                    // so that every speed stays inside the panel and under the pointer.
                    sourceComponent: Flow {
                        width: column.width
                        spacing: 6
                        Repeater {
                            model: panel_root.speed_options
                            SpeedChip {
                                objectName: "speed_chip_" + index
                                required property int index
                                required property string modelData
                                text: modelData
                                selected: index === MainWindow.speed_index
                                onClicked: MainWindow.invoke_choose_speed(index)
                            }
                        }
                    }
                }
                PanelHeading {
                    objectName: "sleep_heading"
                    width: column.width
                    text: FullscreenLayout.sleep_heading(MainWindow.sleep_timer_label)
                }
                Repeater {
                    model: panel_root.sleep_timer_options
                    PanelRow {
                        objectName: "sleep_timer_row_" + index
                        required property int index
                        required property string modelData
                        label: modelData
                        selected: index === MainWindow.sleep_timer_index
                        width: column.width
                        onClicked: MainWindow.invoke_choose_sleep_timer(index)
                    }
                }
            }
        }
    }
}
