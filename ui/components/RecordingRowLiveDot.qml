import QtQuick
import Korvante

// The pulsing red dot of a recording that is being recorded, centred in the 76-px card.
Loader {
    property string state_text

    active: state_text === "RECORDING"
    visible: active
    y: 33.5
    width: 9
    height: 9
    sourceComponent: PulseDot {
        width: 9
        height: 9
        pulse: true
    }
}
