import QtQuick
import Korvante

// One pill of the live action bar: 48 high, an optional icon and an optional label. Without a label its
// accessible name is `accessible_name`.
PillButton {
    property string icon
    property alias icon_color: action_pill.icon_colour
    property string label
    property string accessible_name

    id: action_pill
    height: 48
    icon_path: icon
    caption: label
    text: label !== "" ? label : accessible_name
    width: implicitWidth
}
