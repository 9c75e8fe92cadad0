import QtQuick
import Korvante

// The "Edit" pill of a profile card, 17 px below the top of the 72-px card, 20 px either side of its word.
PillButton {
    activeFocusOnTab: true
    id: pill
    y: 17
    text: "Edit"
    implicitWidth: edit_label.cell_width + 40
    width: implicitWidth

    ProfileCardEditLabel {
        id: edit_label
        objectName: "edit_label"
        cell_x: 20
    }
}
