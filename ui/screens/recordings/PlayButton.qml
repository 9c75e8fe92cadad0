import QtQuick
import QtQuick.Layouts
import Korvante

// The accent "Play" pill of the rows: the filled play mark, then the word.
PillButton {
    activeFocusOnTab: true
    accent: true
    text: "Play"
    caption: "Play"
    caption_size: 14
    caption_weight: 700
    icon_path: IconPaths.play
    icon_filled: true
    height: 38
    Layout.preferredWidth: implicitWidth
    Layout.minimumWidth: implicitWidth
    Layout.maximumWidth: implicitWidth
    Layout.preferredHeight: height
    Layout.alignment: Qt.AlignVCenter
}
