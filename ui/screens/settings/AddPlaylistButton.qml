import QtQuick
import Korvante

// The accent "Add a playlist" pill at the start of its 44-px cell; a click opens the add panel in its place.
Item {
    id: block
    implicitHeight: 44
    Accessible.ignored: true

    PillButton {
        activeFocusOnTab: true
        id: pill
        objectName: "add_playlist_pill"
        accent: true
        settings_shape: true
        height: 44
        text: "Add a playlist"
        caption: "Add a playlist"
        caption_weight: 700
        icon_path: "M12 5v14M5 12h14"
        onClicked: MainWindow.add_playlist_open = true
    }
}
