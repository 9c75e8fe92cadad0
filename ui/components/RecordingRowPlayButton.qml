import QtQuick
import Korvante

// The accent "Play" pill of a playable recording: the filled play mark, 6 px, then the word.
Loader {
    id: part
    property bool playable: false
    property real padding: 16
    signal clicked

    active: playable
    visible: active
    y: 19
    sourceComponent: PillButton {
        id: pill
        accent: true
        text: "Play"
        width: part.padding + 17 + 6 + play_label.implicitWidth + part.padding + 2
        onClicked: part.clicked()
        RecordingRowPlayIcon {
            objectName: "play_icon"
            cell_x: part.padding
        }
        RecordingRowPlayLabel {
            id: play_label
            objectName: "play_label"
            cell_x: part.padding + 17 + 6
        }
    }
}
