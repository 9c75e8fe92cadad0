import QtQuick
import QtQuick.Layouts
import Korvante

// The title and second line of a page row, one line each, centred as a block in the row.
Item {
    id: texts
    property string title
    property string detail
    property color detail_colour: Theme.text_muted
    property real gap: 4
    default property alias extra: block.data

    Layout.fillWidth: true
    Layout.fillHeight: true
    implicitWidth: Math.max(title_text.implicitWidth, detail_text.implicitWidth)

    Column {
        id: block
        width: texts.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: texts.gap
        Text {
            id: title_text
            objectName: "row_title"
            width: block.width
            text: texts.title
            textFormat: Text.PlainText
            font.pointSize: TextSize.points(16 * Theme.scale)
            font.weight: 700
            color: Theme.text
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: detail_text
            objectName: "row_detail"
            width: block.width
            text: texts.detail
            textFormat: Text.PlainText
            font.pointSize: TextSize.points(13 * Theme.scale)
            color: texts.detail_colour
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
