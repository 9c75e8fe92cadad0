import QtQuick
import Korvante

// One device the sync service knows: a dot (green on this network with the same account, grey with
// another, faint when not seen now), its name and its status, each on one line.
Rectangle {
    id: device
    required property var row

    height: 68
    radius: 14
    color: Theme.row_fill
    Accessible.ignored: true

    Rectangle {
        objectName: "device_dot"
        x: 18
        y: 29
        width: 10
        height: 10
        radius: 5
        color: !device.row.online ? Theme.veil : (device.row.same_account ? Theme.success : Theme.text_muted)
    }
    Column {
        objectName: "device_texts"
        x: 40
        width: Math.max(0, device.width - 58)
        y: (68 - height) / 2
        spacing: 3

        Text {
            objectName: "device_name"
            width: parent.width
            text: device.row.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pointSize: TextSize.points(15 * Theme.scale)
            font.weight: 700
            color: Theme.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "device_status"
            width: parent.width
            text: device.row.status
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pointSize: TextSize.points(12 * Theme.scale)
            color: Theme.text_muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
