import QtQuick
import Korvante

// The grey pill of a recording that is scheduled ("Cancel") or being recorded ("Stop").
Loader {
    id: part
    property string state_text
    readonly property string label: state_text === "RECORDING" ? "Stop" : "Cancel"
    signal clicked

    active: state_text === "RECORDING" || state_text === "SCHEDULED"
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
