import QtQuick
import QtQuick.Window
import Korvante

// The main window's root: size rules, the font, the live view box with its video area, the page and
// dialog layers (empty until their screens arrive) and the marker pixel.
Window {
    id: root
    objectName: "main_window"
    title: "KORVANTE"
    color: "#0B0B0D"
    minimumWidth: 1100
    minimumHeight: 640
    width: 1440
    height: 900

    // Text uses the application font (Kumbh Sans), set before the window is built.

    // Animated copy of the channel tint, painted by the ambient glow.
    property color ambient_colour: MainWindow.channel_tint
    Behavior on ambient_colour {
        ColorAnimation {
            duration: 900
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        }
    }
    property int nav_tooltip_index: -1

    readonly property bool live_shown: !MainWindow.fullscreen_mode

    function close_poster_viewer() {
        MainWindow.poster_viewer_open = false
        MainWindow.poster_image = MainWindow.vod_detail_poster
        keyFocus.forceActiveFocus()
    }

    function request_fullscreen() {
        MainWindow.invoke_toggle_fullscreen()
        keyFocus.forceActiveFocus()
    }

    Connections {
        target: MainWindow
        function onFocus_key_handler_called() { keyFocus.forceActiveFocus() }
    }

    Component {
        id: emptyLayer
        Item {}
    }

    // A conditional layer: created while its condition holds; its screen arrives with its own issue.
    component Layer: Loader {
        anchors.fill: parent
        visible: active
        sourceComponent: emptyLayer
    }

    Item {
        id: content
        objectName: "content_area"
        anchors.fill: parent

        FocusScope {
            id: keyFocus
            objectName: "key_focus_area"
            anchors.fill: parent
            focus: true

            Layer {
                objectName: "ambient_glow"
                active: root.live_shown
                anchors.fill: undefined
                sourceComponent: Component { Rectangle {
                    x: root.width > 0 ? root.width - 1060 : -1060
                    y: -300
                    width: 1300
                    height: 900
                    radius: 450
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: root.ambient_colour }
                        GradientStop { position: 1.0; color: "transparent" }
                    }
                } }
            }

            Item {
                id: liveView
                objectName: "live_view"
                anchors.fill: parent
                visible: root.live_shown

                // The player column's video area with the player's picture.
                Item {
                    id: videoArea
                    objectName: "video_area"
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 24
                    width: Math.max(0, parent.width - 104 - 236 - 440 - 48)
                    height: width * 9 / 16

                    VideoItem {
                        objectName: "video_item"
                        anchors.fill: parent
                        frame: MainWindow.video_frame
                    }
                }
            }

            Binding { target: MainWindow; property: "video_area_width"; value: videoArea.width }
            Binding { target: MainWindow; property: "video_area_height"; value: videoArea.height }

            Layer { objectName: "layer_vod"; active: (MainWindow.current_page === "films" || MainWindow.current_page === "series") && root.live_shown }
            Layer { objectName: "layer_guide"; active: MainWindow.current_page === "guide" && root.live_shown }
            Layer { objectName: "layer_search"; active: MainWindow.current_page === "search" && root.live_shown }
            Layer { objectName: "layer_recordings"; active: MainWindow.current_page === "recordings" && root.live_shown }
            Layer { objectName: "layer_settings"; active: MainWindow.current_page === "settings" && root.live_shown }
            Layer { objectName: "layer_nav_tooltip"; active: root.nav_tooltip_index >= 0 && root.live_shown && !MainWindow.profile_picker_open }
            Layer { objectName: "layer_fullscreen_player"; active: MainWindow.fullscreen_mode }
            Layer { objectName: "layer_typed_number"; active: MainWindow.side_panel_text !== "" }
            Layer { objectName: "layer_sound_picture"; active: MainWindow.sound_picture_open }
            Layer { objectName: "layer_sign_in"; active: MainWindow.sign_in_needed }
            Layer { objectName: "layer_poster_viewer"; active: MainWindow.poster_viewer_open }
            Layer { objectName: "layer_video_ad"; active: AdSlots.video_ad.present }
            Layer { objectName: "layer_notice_bar"; active: MainWindow.toast_text !== "" }
            Layer { objectName: "layer_reminder"; active: MainWindow.reminder_text !== "" }
            Layer { objectName: "layer_profile_picker"; active: MainWindow.profile_picker_open }
            Layer { objectName: "layer_pin_dialog"; active: MainWindow.pin_prompt_open }
            Layer { objectName: "layer_recording_dialog"; active: MainWindow.custom_recording_open }
            Layer { objectName: "layer_notice_toast"; active: MainWindow.notice_text !== "" }
            Layer { objectName: "layer_guide_match"; active: MainWindow.matching_open }
            Layer { objectName: "layer_message"; active: MainWindow.message_text !== "" }

            // Flipping repaint_toggle makes the window draw a new frame.
            Rectangle {
                objectName: "marker_pixel"
                x: 0
                y: 0
                width: 1
                height: 1
                color: MainWindow.repaint_toggle ? "#01000000" : "transparent"
            }

            Layer { objectName: "layer_welcome"; active: MainWindow.startup_flag }
        }
    }
}
