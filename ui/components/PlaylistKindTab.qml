import QtQuick
import Korvante

// One kind tab of the add-playlist form. It is selected while the form's kind is exactly its id (no
// trimming, no case folding).
PillButton {
    id: tab
    property string kind_id
    property string form_kind
    property string label
    property real label_x: 20
    readonly property bool selected: form_kind === kind_id

    accent: selected
    activeFocusOnTab: true
    text: label
    implicitWidth: tab_label.implicitWidth + 2 * label_x
    width: implicitWidth

    PlaylistKindTabLabel {
        id: tab_label
        objectName: "tab_label"
        cell_x: tab.label_x
        text: tab.label
        selected: tab.selected
    }
}
