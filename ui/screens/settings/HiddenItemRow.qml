import QtQuick
import Korvante

// One hidden channel or group: its name and kind on a 60-px card, with "Show again".
Rectangle {
    id: card
    property string name
    property string kind_label
    signal show_again

    height: 60
    radius: 14
    color: Theme.row_fill
    Accessible.ignored: true

    Column {
        id: texts
        x: 18
        y: (card.height - height) / 2
        width: Math.max(0, card.width - 18 - 10 - button.width - 12)
        spacing: 2
        Text {
            objectName: "hidden_name"
            width: texts.width
            text: card.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pointSize: TextSize.points(15 * Theme.scale)
            font.weight: 600
            color: Theme.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "hidden_kind"
            width: texts.width
            text: card.kind_label
            textFormat: Text.PlainText
            maximumLineCount: 1
            font.pointSize: TextSize.points(12 * Theme.scale)
            color: Theme.text_muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    PillButton {
        activeFocusOnTab: true
        id: button
        objectName: "show_again"
        x: card.width - 12 - width
        y: 12
        width: implicitWidth
        height: 36
        text: "Show again"
        caption: "Show again"
        settings_shape: true
        onClicked: card.show_again()
    }
}
