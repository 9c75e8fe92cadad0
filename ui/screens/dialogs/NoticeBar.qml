import QtQuick
import Korvante

// The passing notice: one line of dark text on a light pill 50 px above the bottom of the content area,
// centred across the window however long the text. It takes no input.
Item {
    id: area
    property string text: MainWindow.toast_text

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    Accessible.ignored: true

    BoxShadow {
        id: bar
        objectName: "notice_bar"
        x: (area.width - width) / 2
        y: area.height - 96
        width: label.width + 44
        height: 46
        color: "#A0000000"
        radius: 23
        offset_y: 12
        blur: 30

        Rectangle {
            objectName: "notice_pill"
            anchors.fill: parent
            radius: 23
            color: Theme.text
            Accessible.ignored: true

            Text {
                id: label
                objectName: "notice_text"
                x: (parent.width - width) / 2
                y: (parent.height - height) / 2
                width: implicitWidth
                height: implicitHeight
                text: area.text
                textFormat: Text.PlainText
                color: Theme.background
                font.pointSize: TextSize.points(14 * Theme.scale)
                font.weight: 600
                wrapMode: Text.NoWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
