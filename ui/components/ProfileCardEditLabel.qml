import QtQuick
import Korvante

// The word "Edit" of a profile card's edit pill.
PillLabel {
    label: "Edit"
}
