import QtQuick
import Korvante

// One of a playlist card's three grey pills, 19 px below the top of the 76-px card; its label is absent
// while the text is empty.
PillButton {
    activeFocusOnTab: true
    id: pill
    property string label
    property real label_x: 18

    y: 19
    text: label
    implicitWidth: Math.max(0, button_label.cell_width) + 2 * label_x
    width: implicitWidth

    PlaylistRowButtonLabel {
        id: button_label
        objectName: "button_label"
        cell_x: pill.label_x
        label: pill.label
    }
}
