import QtQuick
import Korvante

// Full-screen playback: the picture over black, pointer activity showing the bars, a double click leaving,
// and the overlays of live TV (tuning screen, live bar) or of a film (control bar, pause ad card).
Item {
    id: layer
    signal keys_back
    readonly property bool cursor_shown: MainWindow.bar_visible || MainWindow.sound_picture_open

    Accessible.ignored: true

    Rectangle {
        objectName: "fullscreen_background"
        anchors.fill: parent
        color: "#000000"
        Accessible.ignored: true
    }
    VideoItem {
        objectName: "fullscreen_video"
        anchors.fill: parent
        frame: MainWindow.video_frame
        Accessible.role: Accessible.Graphic
        // What plays, so that the picture is not a nameless image to a screen reader.
        Accessible.name: MainWindow.vod_mode ? MainWindow.vod_player_title : MainWindow.current_channel_name
    }
    Item {
        objectName: "pointer_area"
        anchors.fill: parent
        TapHandler {
            onTapped: FullscreenLayout.show_bars(MainWindow)
            onDoubleTapped: {
                if (MainWindow.vod_mode)
                    MainWindow.invoke_stop_vod_playback();
                else
                    MainWindow.invoke_exit_fullscreen();
            }
        }
        HoverHandler {
            cursorShape: layer.cursor_shown ? Qt.ArrowCursor : Qt.BlankCursor
        }
    }
    // Movement is watched on the whole layer, its bars included: the picture's own area loses the pointer
    // to a bar's buttons and would see it "move" when the bar fades out from under a resting pointer.
    HoverHandler {
        id: pointer
        readonly property real px: point.scenePosition.x
        readonly property real py: point.scenePosition.y
        onPxChanged: if (hovered) FullscreenLayout.show_bars(MainWindow)
        onPyChanged: if (hovered) FullscreenLayout.show_bars(MainWindow)
    }

    Loader {
        objectName: "tuning_screen"
        anchors.fill: parent
        sourceComponent: TuningScreen {}
    }
    Loader {
        objectName: "player_control_bar"
        y: layer.height - 200
        width: layer.width
        height: 200
        active: MainWindow.vod_mode
        visible: active
        sourceComponent: PlayerControlBar {}
    }
    Loader {
        objectName: "pause_ad_banner"
        x: 36
        y: 32
        active: MainWindow.vod_mode && AdSlots.pause_ad.present
        visible: active
        sourceComponent: PauseAdBanner {}
    }
    VolumeLevel {
        objectName: "volume_level"
        anchors.fill: parent
    }
    Loader {
        objectName: "fullscreen_live_bar"
        y: layer.height - 190
        width: layer.width
        height: 190
        active: !MainWindow.vod_mode
        visible: active
        sourceComponent: FullscreenLiveBar {
            onKeys_back: layer.keys_back()
        }
    }
}
