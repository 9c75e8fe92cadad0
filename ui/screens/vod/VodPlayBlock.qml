import QtQuick
import Korvante

// The main action on the selected title: the accent play pill with what will play, and "Start over"
// beside it while the film has a saved position.
Item {
    id: block

    height: 48
    implicitWidth: play.width + (start_over.active ? 10 + start_over.width : 0)
    Accessible.ignored: true

    PillButton {
        activeFocusOnTab: true
        id: play
        objectName: "play_pill"
        x: 0
        height: 48
        width: implicitWidth
        accent: true
        icon_path: "M7 5v14l12-7z"
        icon_filled: true
        caption: MainWindow.vod_play_label
        caption_weight: 700
        text: MainWindow.vod_play_label
        onClicked: MainWindow.invoke_film_play_clicked()
    }
    Loader {
        id: start_over
        objectName: "start_over"
        active: MainWindow.vod_can_start_over
        visible: active
        x: play.width + 10
        width: item ? item.width : 0
        sourceComponent: PillButton {
            activeFocusOnTab: true
            height: 48
            width: implicitWidth
            icon_path: "M3 12a9 9 0 1 0 3-6.7M3 4v5h5"
            caption: "Start over"
            text: "Start over"
            onClicked: MainWindow.invoke_start_over()
        }
    }
}
