import QtQuick
import Korvante

// A message the user must acknowledge: a bold title, the text under it and "OK". "OK" or Escape close it; a
// press beside the card or Enter leave it open.
ModalFrame {
    id: dialog
    closes_by_escape: true
    onEscaped: MainWindow.invoke_dismiss_message()
    card_width: 480
    card_height: 30 + title.height + 16 + message.height + 16 + 44 + 30

    Text {
        id: title
        objectName: "message_title"
        x: 30
        y: 30
        width: 420
        height: implicitHeight
        text: MainWindow.message_title
        textFormat: Text.PlainText
        color: Theme.text
        font.pointSize: TextSize.points(22 * Theme.scale)
        font.weight: 700
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: message
        objectName: "message_body"
        x: 30
        y: title.y + title.height + 16
        width: 420
        height: implicitHeight
        text: MainWindow.message_text
        textFormat: Text.PlainText
        color: Theme.text_secondary
        font.pointSize: TextSize.points(15 * Theme.scale)
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item {
        objectName: "message_buttons"
        x: 30
        y: message.y + message.height + 16
        width: 420
        height: 44
        DialogButton {
            objectName: "message_ok"
            x: Math.max(420 - width, 0)
            primary: true
            text: "OK"
            onClicked: MainWindow.invoke_dismiss_message()
        }
    }
}
