import QtQuick
import Korvante

// The Cancel pill of an add-playlist kind block, 44 high.
PillButton {
    id: pill
    property real label_x: 20
    text: "Cancel"
    activeFocusOnTab: true
    height: 44
    implicitWidth: label.cell_width + 2 * label_x
    width: implicitWidth

    PlaylistFormCancelLabel {
        id: label
        objectName: "cancel_label"
        cell_x: pill.label_x
    }
}
