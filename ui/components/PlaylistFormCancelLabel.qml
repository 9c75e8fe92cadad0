import QtQuick
import Korvante

// The word "Cancel" of an add-playlist form's Cancel pill.
PillLabel {
    label: "Cancel"
    pill_height: 44
}
