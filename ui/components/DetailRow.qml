import QtQuick
import Korvante

// One caption-and-text line of a film or series description: a fixed 76-px grey caption and a value
// that wraps and is cut with an ellipsis at 62 px.
Item {
    id: detail
    property string label
    property string value

    readonly property real value_width: Math.max(0, width - 88)
    // Layout information: the value's full height at the row's width, limited to 62; an empty value
    // leaves a row one caption line high.
    readonly property real minimum_height: caption.implicitHeight
    readonly property real maximum_height: Math.max(minimum_height, 62)
    implicitWidth: 88 + value_text.implicitWidth
    implicitHeight: Math.min(maximum_height, Math.max(minimum_height, caption.implicitHeight, detail.value === "" ? 0 : measure.implicitHeight))
    Accessible.ignored: true

    Text {
        id: caption
        objectName: "caption"
        width: 76
        height: detail.height
        text: detail.label
        font.pointSize: TextSize.points(13 * Theme.scale)
        font.weight: 600
        color: Theme.text_muted
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: value_text
        objectName: "value"
        x: 88
        width: detail.value_width
        height: Math.min(detail.height, 62)
        text: detail.value
        font.pointSize: TextSize.points(14 * Theme.scale)
        color: Theme.text
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    // The value's unelided height at the row's width, for the layout information.
    Text {
        id: measure
        visible: false
        width: detail.value_width
        text: detail.value
        font: value_text.font
        wrapMode: Text.WordWrap
        Accessible.ignored: true
    }
}
