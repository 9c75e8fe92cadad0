import QtQuick
import Korvante

// The grey "Delete" pill of a finished or failed recording; "Confirm delete" while the row waits for the
// second click.
Loader {
    id: part
    property string state_text
    property bool confirming: false
    readonly property string label: confirming ? "Confirm delete" : "Delete"
    signal clicked

    active: state_text === "COMPLETED" || state_text === "FAILED"
    visible: active
    y: 19
    sourceComponent: PillButton {
        text: part.label
        width: button_label.cell_width + 36
        onClicked: part.clicked()
        RecordingRowButtonLabel {
            id: button_label
            objectName: "button_label"
            cell_x: 18
            label: part.label
        }
    }
}
