import QtQuick
import Korvante

// Asked when the window is closed while a recording runs: the text says what quitting does to it. "Keep
// recording" leaves the window open; "Quit" closes it and the recording stops with the program.
ModalFrame {
    id: dialog
    objectName: "quit_recording_dialog"
    card_width: 480
    card_height: 30 + title.height + 16 + body.height + 24 + 44 + 30

    Text {
        id: title
        objectName: "quit_recording_title"
        x: 30
        y: 30
        width: 420
        height: implicitHeight
        text: "Quit while recording?"
        textFormat: Text.PlainText
        color: Theme.text
        font.pointSize: TextSize.points(22 * Theme.scale)
        font.weight: 700
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: body
        objectName: "quit_recording_body"
        x: 30
        y: title.y + title.height + 16
        width: 420
        height: implicitHeight
        text: MainWindow.quit_recording_text
        textFormat: Text.PlainText
        color: Theme.text_secondary
        font.pointSize: TextSize.points(15 * Theme.scale)
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Row {
        objectName: "quit_recording_buttons"
        x: 30 + 420 - width
        y: body.y + body.height + 24
        spacing: 12
        DialogButton {
            objectName: "quit_recording_keep"
            text: "Keep recording"
            primary: true
            focus: true
            onClicked: MainWindow.invoke_keep_recording()
        }
        DialogButton {
            objectName: "quit_recording_quit"
            text: "Quit"
            onClicked: MainWindow.invoke_quit_while_recording()
        }
    }
}
