import QtQuick
import Korvante

// The Delete pill of a profile that may be deleted, 17 px below the top of the 72-px card, 20 px either side of its word.
Loader {
    id: part
    property profileInfo profile
    property string text: "Delete"
    signal clicked

    active: profile.can_delete
    visible: active
    y: 17
    sourceComponent: PillButton {
        activeFocusOnTab: true
        text: part.text
        width: Math.max(button_label.cell_width, 0) + 40
        onClicked: part.clicked()
        ProfileCardButtonLabel {
            id: button_label
            objectName: "button_label"
            cell_x: 20
            label: part.text
        }
    }
}
